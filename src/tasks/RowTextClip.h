#pragma once
// The part of a task's text that a row shows: its first lines as they wrap at a width,
// the last of them ending in an ellipsis when more follows. The work is bounded by what
// shows, so a task of a megabyte costs a row no more than a task of a page.

#include <QString>

class QFont;

namespace quillpad {

struct ClippedText {
    QString text;
    bool clipped = false;  // something was left out
};

ClippedText ClipToLines(const QString &text, const QFont &font, int width, int maxLines);

}  // namespace quillpad
