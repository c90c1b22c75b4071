#include "PrintCommon.h"

QImage PrintCommon::ToGrayImage(const QImage &image) const
{
    return image.convertToFormat(QImage::Format_Grayscale8);
}
