// The root of every component, and the event type of every handler: it is told which component
// raised the event.
#pragma once

#include <functional>
#include <string>

namespace vcl {

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  // The designer name (Edit1, Button2); a form finds its components by it.
  std::string Name;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

}  // namespace vcl
