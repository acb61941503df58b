/*
 * Builds the fixed frame shared by dialogs such as the About dialog. It holds a framed header
 * strip with the logo at its left, a panel below for the subclass's content, and a Close button
 * that accepts the dialog. Sizes come from design pixel values passed through scaled(). Subclasses
 * set m_header's text, for example from headerText, and fill m_panel through panelLabel.
 */
#include "ui/version/HeaderDialog.h"

#include "ui/widgets/Icons.h"
#include "ui/widgets/Skin.h"

#include <QLabel>
#include <QPushButton>

namespace kestrova::ui {

namespace {

const QString kHeaderPrefix = QStringLiteral("            Kestrova v.");
const QString kClose = QStringLiteral("Закрыть");

constexpr QSize kClientSize(394, 272);
constexpr int kHeaderFontPixels = 16;
constexpr int kHeaderHeight = 68;
constexpr int kPanelTop = 70;
constexpr int kPanelHeight = 158;
constexpr int kPictureSize = 64;

} // namespace

HeaderDialog::HeaderDialog(const QString& caption, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(caption);
    const QSize size(scaled(kClientSize.width()), scaled(kClientSize.height()));
    setFixedSize(size);

    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("headerLabel"));
    // Inset by one pixel on each side, so the box frame sits inside the dialog.
    m_header->setGeometry(1, 1, size.width() - 2, scaled(kHeaderHeight));
    m_header->setFrameShape(QFrame::Box);
    m_header->setLineWidth(1);
    m_header->setAlignment(Qt::AlignCenter);
    // Plain text, so the version string is shown exactly as given.
    m_header->setTextFormat(Qt::PlainText);
    m_header->setAutoFillBackground(true);
    QPalette header = m_header->palette();
    header.setColor(QPalette::Window, skin::kHeaderBackground);
    header.setColor(QPalette::WindowText, skin::kHeaderText);
    m_header->setPalette(header);
    m_header->setFont(uiFont(kHeaderFontPixels));

    m_picture = new QLabel(this);
    m_picture->setPixmap(dialogPixmap(QStringLiteral("kestrova"), kPictureSize));
    // The picture size is not scaled, so it is centred in the scaled header: at scale 1, (68 - 64)
    // / 2 = 2, plus the 1-pixel inset, gives top 3.
    m_picture->setGeometry(scaled(8), 1 + (scaled(kHeaderHeight) - kPictureSize) / 2, kPictureSize,
                           kPictureSize);
    m_picture->setAttribute(Qt::WA_TranslucentBackground);
    m_picture->raise();

    m_panel = new QWidget(this);
    m_panel->setGeometry(0, scaled(kPanelTop), size.width(), scaled(kPanelHeight));
    m_panel->setAutoFillBackground(true);
    m_panel->setBackgroundRole(QPalette::Base);
    m_panel->setForegroundRole(QPalette::Text);

    m_closeButton = new QPushButton(kClose, this);
    m_closeButton->setGeometry(scaled(286), scaled(234), scaled(100), scaled(30));
    m_closeButton->setDefault(true);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::accept);
}

QString HeaderDialog::headerText(const QString& version)
{
    return kHeaderPrefix + version;
}

QLabel* HeaderDialog::panelLabel(const QString& text, int left, int top, bool bold)
{
    auto* label = new QLabel(text, m_panel);
    label->setForegroundRole(QPalette::Text);
    if (bold) {
        QFont boldFont = label->font();
        boldFont.setBold(true);
        label->setFont(boldFont);
    }
    label->adjustSize();
    // Callers pass design coordinates, which are scaled here after adjustSize has sized the label
    // to its text, bold or not.
    label->move(scaled(left), scaled(top));
    return label;
}

} // namespace kestrova::ui
