/*
 * Builds the panel's view in code as a bare widget of the given size, with no interface file.
 */
#include "toolkit/EmptyToolViewController.h"

#include <QWidget>

EmptyToolViewController::EmptyToolViewController(QSize size, QObject *parent)
    : ViewController(QString(), parent), m_size(size)
{
}

void EmptyToolViewController::loadView()
{
    auto *empty = new QWidget;
    empty->resize(m_size);
    setView(empty);
}
