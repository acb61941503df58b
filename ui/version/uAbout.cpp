/*
 * Builds the About dialog on HeaderDialog's frame. The header shows the running version, and the
 * panel holds the site and mail links, the support captions and two read-only account fields. Each
 * column starts at the design's x position and moves right only when a caption ends too close to
 * it, so a wider font cannot make them overlap. A click on a link reaches cxLabel4Click or
 * cxLabel3Click through linkActivated, and these open siteUrl() or mailUrl() with the desktop.
 */
#include "ui/version/uAbout.h"

#include "settings/SettingsKeys.h"
#include "ui/version/MakerContacts.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace kestrova::ui {

namespace {

const QString kCaption = QStringLiteral("О программе");
const QString kSiteCaption = QStringLiteral("Сайт автора:");
const QString kSupportCaption = QStringLiteral("Помощь проекту:");
const QString kYandexMoneyCaption = QStringLiteral("Яндекс.Деньги:");
const QString kWebMoneyCaption = QStringLiteral("WebMoney:");
const QString kMailSubject = QStringLiteral("?subject=Kestrova");

constexpr int kAccountWidth = 98;
constexpr int kGap = 6;

// The href is a dummy, because only linkActivated is used and the connected slot builds the real
// address, so the label's text never has to be a valid URL. Escaping keeps characters such as '&'
// or '<' literal.
QLabel* linkLabel(const QString& text, int left, int top, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<a href=\"#\">") + text.toHtmlEscaped() + QStringLiteral("</a>"));
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setCursor(Qt::PointingHandCursor);
    label->setToolTip(text);
    label->adjustSize();
    label->move(left, top);
    return label;
}

// A frameless read-only line edit is used instead of a label so the number can be selected and
// copied. Example: a number that measures 110 px gets 118 px, and one of 60 px keeps the 98 px
// minimum.
QLineEdit* accountField(const QString& account, int left, int top, QWidget* parent)
{
    auto* field = new QLineEdit(account, parent);
    field->setReadOnly(true);
    field->setFrame(false);
    field->setAutoFillBackground(false);
    field->setBackgroundRole(QPalette::Base);
    field->setCursorPosition(0);
    // Never cut a number off, whatever the font makes of it.
    const int width = std::max(kAccountWidth, field->fontMetrics().horizontalAdvance(account) + 8);
    field->setGeometry(left, top, width, field->sizeHint().height());
    return field;
}

} // namespace

TfAbout::TfAbout(QWidget* parent)
    : HeaderDialog(kCaption, parent)
{
    cxLabel1->setText(headerText(settings::kRunningVersion));

    cxLabel2 = panelLabel(kSiteCaption, 11, 11, true);
    // Example: a caption that ends at x 85 leaves the links at 96, and one that ends at 100 moves
    // them to 106.
    const int linkLeft = std::max(96, cxLabel2->geometry().right() + kGap);
    cxLabel4 = linkLabel(maker::kSite, linkLeft, 11, Panel1);
    cxLabel3 = linkLabel(maker::kEmail, linkLeft, 34, Panel1);
    connect(cxLabel4, &QLabel::linkActivated, this, &TfAbout::cxLabel4Click);
    connect(cxLabel3, &QLabel::linkActivated, this, &TfAbout::cxLabel3Click);

    // The positions are those of the design; a wider fallback font pushes the columns right rather
    // than letting captions overlap.
    cxLabel5 = panelLabel(kSupportCaption, 11, 78, true);
    const int serviceLeft = std::max(123, cxLabel5->geometry().right() + kGap);
    cxLabel6 = panelLabel(kYandexMoneyCaption, serviceLeft, 78, true);
    cxLabel7 = panelLabel(kWebMoneyCaption, serviceLeft, 101, true);
    const int accountLeft =
        std::max({215, cxLabel6->geometry().right() + kGap, cxLabel7->geometry().right() + kGap});
    cxTextEdit1 = accountField(maker::kYandexMoneyAccount, accountLeft, 77, Panel1);
    cxTextEdit2 = accountField(maker::kWebMoneyAccount, accountLeft, 100, Panel1);
    // The captions sit on their fields' text lines.
    for (auto [caption, field] :
         {std::pair{cxLabel5, cxTextEdit1}, {cxLabel6, cxTextEdit1}, {cxLabel7, cxTextEdit2}})
        caption->move(caption->x(), field->geometry().center().y() - caption->height() / 2);

    setTabOrder(cxTextEdit1, cxTextEdit2);
    setTabOrder(cxTextEdit2, btnOk);
}

QUrl TfAbout::siteUrl()
{
    // fromUserInput turns the bare host name into an http address that a browser can open.
    return QUrl::fromUserInput(maker::kSite);
}

QUrl TfAbout::mailUrl()
{
    return QUrl(QStringLiteral("mailto:") + maker::kEmail + kMailSubject);
}

void TfAbout::cxLabel4Click()
{
    QDesktopServices::openUrl(siteUrl());
}

void TfAbout::cxLabel3Click()
{
    QDesktopServices::openUrl(mailUrl());
}

} // namespace kestrova::ui
