/*
 * Builds a modal message dialog with one button per label and reports the choice through the
 * dialog result. Button clicks finish with the received number, while dismissal finishes with -1;
 * messageBoxAnswer turns such results into answer codes.
 */
#include "InterfaceQt/QTZ_MessageDialog.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>

#include "InterfaceQt/QTZ_Widgets.h"

QTZ_MessageDialog::QTZ_MessageDialog(QWidget* parent, const QString& title, const QString& text,
                                     const QStringList& labels)
    : QDialog(parent)
{
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(title);

    QGridLayout* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setSpacing(10);

    QLabel* label = new QLabel(text, this);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMinimumWidth(350);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    grid->addWidget(label, 0, 0);
    grid->setRowStretch(0, 1);
    // Row 1 holds no widget; it only keeps a gap between text and buttons.
    grid->setRowMinimumHeight(1, 7);

    QWidget* buttons = new QWidget(this);
    QGridLayout* buttonGrid = new QGridLayout(buttons);
    buttonGrid->setContentsMargins(5, 5, 5, 5);
    buttonGrid->setSpacing(5);
    for (int i = 0; i < labels.size(); ++i) {
        QTZ_ComIDButton* button = new QTZ_ComIDButton(labels[i], buttons, i);
        connect(button, qOverload<int>(&QTZ_ComIDButton::clicked), this, &QTZ_MessageDialog::buttonClicked);
        buttonGrid->addWidget(button, 0, i);
    }
    grid->addWidget(buttons, 2, 0, Qt::AlignCenter);

    setModal(true);
}

void QTZ_MessageDialog::buttonClicked(int which) { done(which); }

// Escape lands here. QDialog's own reject would give 0, which messageBoxAnswer could not tell from
// a first-button result.
void QTZ_MessageDialog::reject() { done(-1); }

void QTZ_MessageDialog::closeEvent(QCloseEvent* event)
{
    done(-1);
    event->accept();
}

// Swaps the first two results: 0 gives 1, 1 gives 0. Anything else, including -1, gives 2, but
// okOnly gives 1 even for -1.
int messageBoxAnswer(int dialogResult, bool okOnly)
{
    if (okOnly)
        return 1;
    if (dialogResult == 0)
        return 1;
    if (dialogResult == 1)
        return 0;
    return 2;
}
