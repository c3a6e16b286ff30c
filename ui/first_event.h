#pragma once
// Work put off until an object first receives an event of a kind (a window's first paint, the
// mouse's first visit to a label), done once, then forgotten: an event filter that removes
// itself.

#include <QEvent>
#include <QObject>

#include <functional>
#include <utility>

namespace rsn {

// Calls `action` when `watched` first receives an event of `type`, before the object handles it.
inline void OnFirstEvent(QObject* watched, QEvent::Type type, std::function<void()> action) {
    class Filter : public QObject {
    public:
        Filter(QObject* parent, QEvent::Type type, std::function<void()> action)
            : QObject(parent), type_(type), action_(std::move(action)) {}

    protected:
        bool eventFilter(QObject* object, QEvent* event) override {
            if (event->type() == type_) {
                object->removeEventFilter(this);
                deleteLater();
                action_();
            }
            return false;
        }

    private:
        QEvent::Type type_;
        std::function<void()> action_;
    };
    watched->installEventFilter(new Filter(watched, type, std::move(action)));
}

} // namespace rsn
