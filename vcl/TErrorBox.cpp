// The error box's test seam, the same on every platform.
#include "vcl/TErrorBox.h"

#include <utility>

namespace vcl {

TErrorBox::TAnswer TErrorBox::nextAnswer_;

void TErrorBox::SetNextAnswer(TAnswer answer) { nextAnswer_ = std::move(answer); }

TErrorBox::TAnswer TErrorBox::TakeNextAnswer() { return std::exchange(nextAnswer_, nullptr); }

}  // namespace vcl
