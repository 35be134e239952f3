#pragma once

#include <QDialog>
#include <QStringList>

class QCloseEvent;

// The modal message: the text over a centred row of buttons, one per
// label. It ends with the index of the button clicked (0 for the first),
// or -1 when it is closed by its window button or Escape.
class QTZ_MessageDialog : public QDialog
{
    Q_OBJECT
public:
    QTZ_MessageDialog(QWidget* parent, const QString& title, const QString& text, const QStringList& labels);

public slots:
    void buttonClicked(int which);
    // Escape: closed without an answer, never the first button's.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
};

// The answer of a message box from the dialog's result: okOnly gives 1
// whatever happened; otherwise "Yes" 1, "No" 0, anything else 2.
int messageBoxAnswer(int dialogResult, bool okOnly);
