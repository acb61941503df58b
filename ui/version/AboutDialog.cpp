/*
 * Builds the About dialog's content on top of HeaderDialog's frame: the header line with the
 * running version, two link labels for the site and mail address, and two read-only account fields
 * beside their captions. Positions follow a fixed design passed through scaled(). Each column
 * still starts after the widest caption to its left, so a wider font moves columns right instead
 * of overlapping them. Clicking a link opens siteUrl or mailUrl through the desktop services.
 */
#include "ui/version/AboutDialog.h"

#include "settings/SettingsKeys.h"
#include "ui/version/MakerContacts.h"
#include "ui/widgets/Skin.h"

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

QLabel* linkLabel(const QString& text, int left, int top, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    // The href is only a placeholder, since linkActivated just triggers the slot that opens the
    // real address; escaping shows any markup characters as written.
    label->setText(QStringLiteral("<a href=\"#\">") + text.toHtmlEscaped() + QStringLiteral("</a>"));
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setCursor(Qt::PointingHandCursor);
    label->setToolTip(text);
    label->adjustSize();
    label->move(left, top);
    return label;
}

QLineEdit* accountField(const QString& account, int left, int top, QWidget* parent)
{
    auto* field = new QLineEdit(account, parent);
    field->setReadOnly(true);
    field->setFrame(false);
    field->setAutoFillBackground(false);
    field->setBackgroundRole(QPalette::Base);
    // Starts the view at the number's first character.
    field->setCursorPosition(0);
    // Never cut a number off, whatever the font makes of it.
    const int width = std::max(scaled(kAccountWidth), field->fontMetrics().horizontalAdvance(account) + 8);
    field->setGeometry(left, top, width, field->sizeHint().height());
    return field;
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent)
    : HeaderDialog(kCaption, parent)
{
    m_header->setText(headerText(settings::kRunningVersion));

    setObjectName(QStringLiteral("aboutDialog"));
    QLabel* siteCaption = panelLabel(kSiteCaption, 11, 11, true);
    // The left edge of the link column is the design's 96, or further right when the caption ends
    // past it.
    const int linkLeft = std::max(scaled(96), siteCaption->geometry().right() + scaled(kGap));
    // panelLabel scales its own coordinates, but linkLabel and accountField take pixels, so their
    // arguments are scaled here.
    m_siteLink = linkLabel(maker::kSite, linkLeft, scaled(11), m_panel);
    m_mailLink = linkLabel(maker::kEmail, linkLeft, scaled(34), m_panel);
    m_siteLink->setObjectName(QStringLiteral("siteLink"));
    m_mailLink->setObjectName(QStringLiteral("mailLink"));
    connect(m_siteLink, &QLabel::linkActivated, this, &AboutDialog::openSite);
    connect(m_mailLink, &QLabel::linkActivated, this, &AboutDialog::writeMail);

    // The positions are those of the design; a wider fallback font pushes the columns right rather
    // than letting captions overlap.
    QLabel* support = panelLabel(kSupportCaption, 11, 78, true);
    const int serviceLeft = std::max(scaled(123), support->geometry().right() + scaled(kGap));
    // Placed at the design's left first so their widths are known; the loop below then moves both
    // to the computed column.
    QLabel* yandexMoney = panelLabel(kYandexMoneyCaption, 123, 78, true);
    QLabel* webMoney = panelLabel(kWebMoneyCaption, 123, 101, true);
    for (QLabel* service : {yandexMoney, webMoney})
        service->move(serviceLeft, service->y());
    // The account column clears both service captions; std::max over the list takes the largest of
    // the three edges.
    const int accountLeft = std::max({scaled(215), yandexMoney->geometry().right() + scaled(kGap),
                                      webMoney->geometry().right() + scaled(kGap)});
    m_yandexMoneyAccount = accountField(maker::kYandexMoneyAccount, accountLeft, scaled(77), m_panel);
    m_webMoneyAccount = accountField(maker::kWebMoneyAccount, accountLeft, scaled(100), m_panel);
    m_yandexMoneyAccount->setObjectName(QStringLiteral("yandexMoneyAccount"));
    m_webMoneyAccount->setObjectName(QStringLiteral("webMoneyAccount"));
    m_yandexMoneyAccount->setAccessibleName(QStringLiteral("Счёт 1"));
    m_webMoneyAccount->setAccessibleName(QStringLiteral("Счёт 2"));
    // The captions sit on their fields' text lines.
    for (auto [caption, field] : {std::pair{support, m_yandexMoneyAccount},
                                  {yandexMoney, m_yandexMoneyAccount},
                                  {webMoney, m_webMoneyAccount}})
        caption->move(caption->x(), field->geometry().center().y() - caption->height() / 2);

    setTabOrder(m_yandexMoneyAccount, m_webMoneyAccount);
    setTabOrder(m_webMoneyAccount, m_closeButton);
}

QUrl AboutDialog::siteUrl()
{
    return QUrl::fromUserInput(maker::kSite);
}

QUrl AboutDialog::mailUrl()
{
    // The subject query follows the address, giving mailto: followed by the address and
    // ?subject=Kestrova.
    return QUrl(QStringLiteral("mailto:") + maker::kEmail + kMailSubject);
}

void AboutDialog::openSite()
{
    QDesktopServices::openUrl(siteUrl());
}

void AboutDialog::writeMail()
{
    QDesktopServices::openUrl(mailUrl());
}

} // namespace kestrova::ui
