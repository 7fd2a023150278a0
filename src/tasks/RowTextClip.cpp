#include "tasks/RowTextClip.h"

#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>

namespace quillpad {

namespace {

bool IsBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// The end of the hard line that starts at from, and where the next one starts.
std::pair<qsizetype, qsizetype> LineEnd(const QString &text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n'))
            return {i, i + 1};
        if (text[i] == QLatin1Char('\r'))
            return {i, i + 1 < text.size() && text[i + 1] == QLatin1Char('\n') ? i + 2 : i + 1};
    }
    return {text.size(), text.size()};
}

}  // namespace

ClippedText ClipToLines(const QString &text, const QFont &font, int width, int maxLines)
{
    const QFontMetrics metrics(font);
    width = std::max(width, 1);
    maxLines = std::max(maxLines, 1);
    // Most rows are a few short lines: when even the widest letters and a wasted half
    // line at every wrap could not fill the lines, nothing needs laying out.
    if (text.size() <= 4096) {
        const qsizetype breaks = text.count(QLatin1Char('\n')) + text.count(QLatin1Char('\r'));
        const qsizetype wrapped = (text.size() * 2 * std::max(1, metrics.maxWidth())) / width + 1;
        if (breaks + wrapped <= maxLines)
            return {text, false};
    }
    // No wrapped line holds more characters than the width takes of the narrowest: each
    // hard line is laid out only as far as the lines left could reach.
    int narrowest = metrics.horizontalAdvance(QLatin1Char(' '));
    for (const QChar c : {u'i', u'l', u'.', u'\'', u'|'})
        narrowest = std::min(narrowest, metrics.horizontalAdvance(c));
    const qsizetype perLine = std::max(16, width / std::max(1, narrowest) + 1);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);

    int lines = 0;
    qsizetype from = 0;
    while (true) {
        const auto [end, next] = LineEnd(text, from);
        const int left = maxLines - lines;
        const qsizetype reach = std::min(end - from, perLine * (left + 1));
        QTextLayout layout(text.mid(from, reach), font);
        layout.setTextOption(option);
        layout.beginLayout();
        int laid = 0;
        qsizetype lastStart = 0, lastEnd = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (++laid > left)
                break;
            lastStart = line.textStart();
            lastEnd = line.textStart() + line.textLength();
        }
        layout.endLayout();
        laid = std::max(laid, 1);  // an empty line is a line too
        const bool cut = laid > left || reach < end - from;
        if (!cut && next >= text.size())
            return {text, false};  // a break at the very end opens no line of its own
        if (cut || lines + laid == maxLines) {
            QString last = text.mid(from + lastStart, lastEnd - lastStart);
            while (!last.isEmpty() && (IsBreak(last.back()) || last.back().isSpace()))
                last.chop(1);
            const QString ellipsis(QChar(0x2026));
            last = metrics.elidedText(last + ellipsis, Qt::ElideRight, width);
            return {text.left(from + lastStart) + last, true};
        }
        lines += laid;
        from = next;
    }
}

}  // namespace quillpad
