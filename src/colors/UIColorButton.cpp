/*
 * Defines only the preset button's constructor, which passes parent to Button.
 */
#include "colors/UIColorButton.h"

// m_color stays default-constructed until setColor is called.
UIColorButton::UIColorButton(QWidget *parent) : Button(parent)
{}
