#pragma once

// The script window's text as a save writes it. Its document keeps a line as
// a paragraph, and a line broken with Shift+Enter as a line separator within
// one; each of the two (U+2029, U+2028) is a line end of the file, CR LF.
// Every other character is written as it is.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace ScriptText {

constexpr bool isLineBreak(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

// The raw text of a document (QTextDocument::toRawText()) with CR LF at its
// line breaks.
QString saved(const QString &raw);

// The same, encoded in the system's encoding as a file's text is.
QByteArray savedBytes(const QString &raw);

} // namespace ScriptText
