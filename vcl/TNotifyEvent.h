// The event type of every handler: it is told which component raised the event.
#pragma once

#include <QObject>
#include <functional>

namespace vcl {

using TObject = QObject;
using TNotifyEvent = std::function<void(TObject* sender)>;

}  // namespace vcl
