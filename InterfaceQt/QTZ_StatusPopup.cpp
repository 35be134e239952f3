/*
 * Shows a message over the main window for a limited time. showText sizes the popup to its wrapped
 * text, places it and starts the single-shot timer, whose timeout hides it again.
 */
#include "InterfaceQt/QTZ_StatusPopup.h"

#include <QLabel>
#include <QTimer>

QTZ_StatusPopup::QTZ_StatusPopup(QWidget* mainWindow) : QWidget(mainWindow)
{
    label = new QLabel(this);
    label->move(0, 0);
    label->setFixedWidth(300);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    setStyleSheet(QStringLiteral("QLabel {color:#ffffff; background-color: #577997; padding:20px;border-radius:2px;}"));

    timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &QTZ_StatusPopup::timeUp);
    hide();
}

void QTZ_StatusPopup::showText(const String& text)
{
    label->setText(QString::fromLatin1(text.text()));
    // The width is fixed at 300, so only the height adapts. This comes before place, which reads
    // the label's height.
    label->adjustSize();
    setFixedSize(label->size());
    place();
    // Starting a running timer begins its five seconds anew.
    timer->start(5000);
    show();
    raise();
}

void QTZ_StatusPopup::place()
{
    // the main window's bottom, whichever window is active (none after a
    // file dialog closed, the dialog itself while it closes)
    if (const QWidget* window = parentWidget())
        move(left, window->height() - label->height() - bottomMargin);
}

void QTZ_StatusPopup::resizeEvent(QResizeEvent*) { place(); }

void QTZ_StatusPopup::timeUp() { hide(); }
