/*
 * Shows the hue a text field names as an icon in that field, and lets the user pick another.
 * refresh() does the work: it reads the text, settles the hue and brings the icon, tooltip and
 * accessible description into line; a change of the text, the file or the colour names runs it
 * again. pick() only edits the text, so its result comes back by the same path. A swatch is its
 * field's child and is deleted with it.
 */
#include "hueswatch.h"

#include "huepicker.h"
#include "huesource.h"
#include "shard/servernumber.h"

#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QShortcut>

namespace {

// The size the field draws its actions' icons at; a larger one only
// when asked for it.
constexpr int iconSide = 16;

QIcon rampIcon(const HuesFile::Ramp &ramp)
{
    QIcon icon;
    for (qreal ratio : {1.0, 2.0})
        icon.addPixmap(HueSwatch::rampPixmap(ramp, iconSide, ratio));
    return icon;
}

// No colour to show: an empty square, struck through, in the text's colour.
QIcon noneIcon(const QColor &ink)
{
    QIcon icon;
    for (qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(int(iconSide * ratio), int(iconSide * ratio));
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setPen(QPen(ink, 1.0));
        // Coordinates are in points, since the pixmap's ratio is set. At ratio 1 the half-point
        // edges, 2.5 and 2.5 + 11 = 13.5, centre the 1-wide pen on whole pixels.
        painter.drawRect(QRectF(2.5, 2.5, iconSide - 5, iconSide - 5));
        painter.drawLine(QPointF(3, iconSide - 3), QPointF(iconSide - 3, 3));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

void HueSwatch::attachAll(QWidget *window, HueSource &hues)
{
    // Direct children only: a colour field inside a nested container gets no swatch.
    for (QLineEdit *field : window->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
        if (field->objectName().startsWith(u"txtColor"))
            new HueSwatch(field, hues);
}

HueSwatch *HueSwatch::of(const QLineEdit *field)
{
    return field->findChild<HueSwatch *>(QString(), Qt::FindDirectChildrenOnly);
}

HueSwatch::HueSwatch(QLineEdit *field, HueSource &hues) : QObject(field), m_field(field), m_hues(hues)
{
    // textChanged, not textEdited: text set by the program must redraw the swatch too.
    connect(field, &QLineEdit::textChanged, this, &HueSwatch::refresh);
    connect(&hues, &HueSource::changed, this, [this] {
        // A new file could lie at the old one's address, so comparing m_drawnFrom alone might keep
        // the old file's ramps.
        m_ramps.clear();
        m_drawnFrom = nullptr;
        refresh();
    });
    refresh();
}

int HueSwatch::rampColumn(int x, int width)
{
    // The middle of column x, (x + 1/2) / width, in whole numbers. With 32 colours and a width of
    // 16, column 0 gives 1 * 32 / 32 = 1 and column 15 gives 31 * 32 / 32 = 31.
    return std::min(HuesFile::rampLength - 1, (2 * x + 1) * HuesFile::rampLength / (2 * width));
}

QPixmap HueSwatch::rampPixmap(const HuesFile::Ramp &ramp, int side, qreal ratio)
{
    const int width = qRound(side * ratio);
    QImage image(width, width, QImage::Format_RGB32);
    for (int y = 0; y < width; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000 | ramp[size_t(rampColumn(x, width))];
    }
    image.setDevicePixelRatio(ratio);
    return QPixmap::fromImage(image);
}

void HueSwatch::refresh()
{
    const HuesFile *file = m_hues.file();
    if (!file) {
        // As the field always was.
        if (m_action) {
            m_field->removeAction(m_action);
            // m_action is a QPointer and turns null on delete; m_pickKey is a plain pointer and
            // has to be cleared by hand.
            delete m_action;
            delete m_pickKey;
            m_pickKey = nullptr;
            m_field->setAccessibleDescription(QString());
        }
        m_description.clear();
        return;
    }
    if (!m_action) {
        m_action = new QAction(this);
        m_action->setText(tr("Pick a hue (F4)"));
        connect(m_action, &QAction::triggered, this, &HueSwatch::pick);
        m_field->addAction(m_action, QLineEdit::TrailingPosition);
        m_pickKey = new QShortcut(QKeySequence(Qt::Key_F4), m_field, this, &HueSwatch::pick, Qt::WidgetShortcut);
    }
    const QString value = m_field->text().trimmed();
    std::optional<int> hue = Hues::parse(value);
    // One of the shard's names (color_o_gold) is the hue it names.
    const bool named = !hue && (hue = m_hues.colours().hue(value));
    if (hue && file->holds(*hue)) {
        m_description = (named ? value + u" = "_qs : QString()) + Hues::written(*hue) + u": "_qs + file->name(*hue);
        // At 64 icons the whole store is emptied, which keeps it bounded however many hues are
        // typed.
        if (m_drawnFrom != file || m_ramps.size() >= 64) {
            m_ramps.clear();
            m_drawnFrom = file;
        }
        auto drawn = m_ramps.find(*hue);
        if (drawn == m_ramps.end())
            drawn = m_ramps.insert(*hue, rampIcon(file->ramp(*hue)));
        m_action->setIcon(*drawn);
    } else {
        // The order matters: each case relies on the ones before it, so the last is left with a
        // number other than 0 that the file does not hold.
        if (value.isEmpty())
            m_description = tr("No hue: the field is empty.");
        else if (!hue && !ServerNumber::hueMisread(value).isEmpty())
            m_description = tr("No hue: %1").arg(ServerNumber::hueMisread(value));
        else if (!hue)
            m_description = tr("No hue: the server does not read \"%1\" as a number (hex is written with a "
                               "leading 0, such as 0455), nor is it a colour name of the shard.").arg(value);
        else if (*hue == 0)
            m_description = tr("No hue: %1 leaves the item its art's own colours.").arg(value);
        else
            m_description = tr("No hue: %1 is hue %2, and %3 holds hues 1 to %4 only.")
                                .arg(value).arg(*hue).arg(file->path()).arg(file->count());
        m_action->setIcon(noneIcon(m_field->palette().color(QPalette::Text)));
    }
    // A new action's tooltip is still its own text, so it differs and both descriptions get set.
    if (m_action->toolTip() != m_description) {
        m_action->setToolTip(m_description);
        m_field->setAccessibleDescription(m_description);
    }
}

void HueSwatch::pick()
{
    const HuesFile *file = m_hues.file();
    if (!file)
        return;
    const std::optional<int> current = Hues::parse(m_field->text());
    const std::optional<int> chosen = HuePicker::choose(m_field, m_hues, current.value_or(0));
    if (!chosen)
        return;
    // Through the field's own editing, so that Ctrl+Z takes it back whole.
    m_field->selectAll();
    // setText would clear the undo history. insert emits textChanged, which runs refresh().
    m_field->insert(Hues::written(*chosen));
}
