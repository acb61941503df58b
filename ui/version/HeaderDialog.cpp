#include "ui/version/HeaderDialog.h"

#include "ui/main/Skin.h"
#include "ui/version/DialogIcons.h"

#include <QLabel>
#include <QPushButton>

namespace kestrova::ui {

namespace {

const QString kHeaderPrefix = QStringLiteral("            Kestrova v.");
const QString kClose = QStringLiteral("Закрыть");

constexpr QSize kClientSize(394, 272);
constexpr int kFontPixels = 11;
constexpr int kHeaderFontPixels = 16;
constexpr int kHeaderHeight = 68;
constexpr int kPanelTop = 70;
constexpr int kPanelHeight = 158;
constexpr int kPictureSize = 64;
const QColor kHeaderBackground(0x6e, 0x6e, 0x6e);
const QColor kHeaderText(Qt::white);

} // namespace

HeaderDialog::HeaderDialog(const QString& caption, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setFont(tahoma(kFontPixels));
    setWindowTitle(caption);
    setFixedSize(kClientSize);

    cxLabel1 = new QLabel(this);
    cxLabel1->setGeometry(1, 1, kClientSize.width() - 2, kHeaderHeight);
    cxLabel1->setFrameShape(QFrame::Box);
    cxLabel1->setLineWidth(1);
    cxLabel1->setAlignment(Qt::AlignCenter);
    cxLabel1->setTextFormat(Qt::PlainText);
    cxLabel1->setAutoFillBackground(true);
    QPalette header = cxLabel1->palette();
    header.setColor(QPalette::Window, kHeaderBackground);
    header.setColor(QPalette::WindowText, kHeaderText);
    cxLabel1->setPalette(header);
    cxLabel1->setFont(tahoma(kHeaderFontPixels));

    cxImage1 = new QLabel(this);
    cxImage1->setPixmap(dialogPixmap(QStringLiteral("kestrova"), kPictureSize));
    cxImage1->setGeometry(8, 1 + (kHeaderHeight - kPictureSize) / 2, kPictureSize, kPictureSize);
    cxImage1->setAttribute(Qt::WA_TranslucentBackground);
    cxImage1->raise();

    Panel1 = new QWidget(this);
    Panel1->setGeometry(0, kPanelTop, kClientSize.width(), kPanelHeight);
    Panel1->setAutoFillBackground(true);
    Panel1->setBackgroundRole(QPalette::Base);
    Panel1->setForegroundRole(QPalette::Text);

    btnOk = new QPushButton(kClose, this);
    btnOk->setGeometry(286, 234, 100, 30);
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &HeaderDialog::btnOkClick);
}

QString HeaderDialog::headerText(const QString& version)
{
    return kHeaderPrefix + version;
}

void HeaderDialog::btnOkClick()
{
    accept();
}

QLabel* HeaderDialog::panelLabel(const QString& text, int left, int top, bool bold)
{
    auto* label = new QLabel(text, Panel1);
    label->setForegroundRole(QPalette::Text);
    if (bold) {
        QFont boldFont = label->font();
        boldFont.setBold(true);
        label->setFont(boldFont);
    }
    label->adjustSize();
    label->move(left, top);
    return label;
}

} // namespace kestrova::ui
