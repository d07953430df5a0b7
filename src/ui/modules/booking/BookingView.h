#pragma once

#include <QWidget>

namespace nomira {

class AppState;
class BookingOperations;
class BookingCard;
class BookingEditor;
class BookingPreview;

// The Booking module: the page card on the left, the live preview of the public page in the middle, the
// settings on the right. It keeps no state of its own; everything is read from the profile.
class BookingView : public QWidget {
    Q_OBJECT
public:
    BookingView(AppState* state, BookingOperations* booking, QWidget* parent = nullptr);

private:
    void refresh();

    AppState* m_state;
    BookingCard* m_card;
    BookingPreview* m_preview;
    BookingEditor* m_editor;
};

} // namespace nomira
