/*
 * Underlines web addresses in each text block in the palette's link colour, at the ranges
 * webAddresses finds.
 */
#include "ui/main/DescriptionLinks.h"

#include "ui/main/DescriptionText.h"

#include <QGuiApplication>
#include <QPalette>

namespace kestrova::ui {

DescriptionLinks::DescriptionLinks(QTextDocument* document)
    : QSyntaxHighlighter(document)
{}

void DescriptionLinks::highlightBlock(const QString& text)
{
    QTextCharFormat link;
    // The colour is taken from the application palette each time a block is highlighted.
    link.setForeground(QGuiApplication::palette().color(QPalette::Link));
    link.setFontUnderline(true);
    for (const auto& [start, length] : webAddresses(text))
        setFormat(int(start), int(length), link);
}

} // namespace kestrova::ui
