#pragma once

#include <QObject>

// Kept for the selling window, which creates it and never starts it.
class RealTimeUpdateSocket : public QObject
{
    Q_OBJECT
public:
    explicit RealTimeUpdateSocket(QObject *parent = nullptr) : QObject(parent) {}
};
