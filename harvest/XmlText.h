#pragma once

#include <QString>
#include <QXmlStreamReader>

#include <optional>

namespace kestrova::harvest {

// Element reading on a streaming reader, with the rules of a document loaded without its
// whitespace: a text node of blanks alone is no node at all.

/// The text of the element whose start tag `reader` is at: its text and CDATA child nodes joined
/// in document order, empty when it has none. nullopt when it has a child node that is neither
/// text nor CDATA. Leaves `reader` at the element's end tag (or at the error that stopped it).
std::optional<QString> readElementText(QXmlStreamReader& reader);

} // namespace kestrova::harvest
