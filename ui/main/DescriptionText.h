#pragma once

#include <QString>

namespace kestrova::ui {

/// A project's description as the details panel shows it: the exchange may write HTML there, so
/// line breaks and paragraphs ("<br>", "<p>", "<li>" …) become line breaks, other HTML tags go,
/// and character references ("&amp;", "&#8212;", "&nbsp;" …) become their characters. Only
/// tags that HTML has are taken as tags: "стиль <минимализм>" stays as it is. The stored text is
/// not changed by this; the user's edit of what is shown is stored as edited.
QString readableText(const QString& description);

} // namespace kestrova::ui
