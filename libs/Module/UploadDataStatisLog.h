#pragma once

#include "BaseLogic.h"

// The till's usage rows (DataStatisticsLog) sent to the back office, once the till has
// logged in (a server answers nothing before a login), in batches within the office's
// bounds: at most RowsPerBatch rows a request, each at most RowBytes as JSON. Each batch the
// office took is deleted from the till at once, so a batch is never sent twice; a row too big
// to send is dropped (and said in the log), never sent again and again.
class UploadDataStatisLog : public BaseLogic
{
    Q_OBJECT
public:
    // The office's bounds (it refuses a request beyond them).
    static constexpr int RowsPerBatch = 200;
    static constexpr int RowBytes = 4096;

    explicit UploadDataStatisLog(QObject *parent = nullptr);
    // Sends the pending DataStatisticsLog rows.
    void uploadDataStatisLogExc();

signals:
    // {"IsSuccess": bool, "Message": "'id1','id2'"} (the IDs the office took, in SQL list
    // form, already deleted from the till); a failure when no batch was taken.
    void uploadDataStatisLogResult(QJsonObject reply);
};
