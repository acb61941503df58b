#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace kestrova::ui {

/// A project's description as the details panel shows it: the exchange may write HTML there, so
/// line breaks and paragraphs ("<br>", "<p>", "<li>" …) become line breaks (a list item keeps a
/// bullet), a link keeps its address beside its text ("ТЗ (https://…)"), other HTML tags go,
/// and character references ("&amp;", "&#8212;", "&nbsp;" …) become their characters. Only
/// tags that HTML has are taken as tags: "стиль <минимализм>" stays as it is. The stored text is
/// not changed by this; the user's edit of what is shown is stored as edited.
QString readableText(const QString& description);

/// The http or https address written in `text` at `position`; empty when there is none.
QString webAddressAt(const QString& text, qsizetype position);
/// Where `text` holds http or https addresses: their starts and lengths.
QList<std::pair<qsizetype, qsizetype>> webAddresses(const QString& text);

} // namespace kestrova::ui
