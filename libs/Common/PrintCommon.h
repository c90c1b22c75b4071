#pragma once

#include <QImage>

class PrintCommon
{
public:
    // A grey picture of the same size.
    QImage ToGrayImage(const QImage &image) const;
};
