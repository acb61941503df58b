#pragma once

#include <QSyntaxHighlighter>

namespace kestrova::ui {

/// Shows the web addresses in a description as links (the link colour, underlined), so that the
/// user sees what Ctrl+click opens. The text itself stays plain: what the user edits is what is
/// stored.
class DescriptionLinks : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit DescriptionLinks(QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;
};

} // namespace kestrova::ui
