#pragma once

#include "BaseLogic.h"
#include "MainControl.h"
#include "TillCatalogue.h"

#include <QTimer>
#include <memory>

// The broker's channel of a till on a back-office server: the catalogue's requests (the
// barcode look-up, price rules, points flags, gift activities, product search and list, class
// tree, the no-code product, settings) are answered from the till's catalogue copy when it
// holds its store's, so a scan costs no trip to the office and goes on while the office is
// out of reach; everything else, and a look-up for a named member, goes to the office. A
// catalogue request the office did not answer (out of reach) is answered from the copy, and so
// are the member look-ups (who she is and her rate, her goods at her prices; her points and
// stored value unknown, the reply marked "FromTillCopy").
MainControl::Channel catalogueChannel(std::shared_ptr<TillCatalogue> copy, MainControl::Channel office);

// Keeps the copy fresh: every few seconds it asks the office for its mark (one small request)
// and, when the office has changed anything since the copy's, fetches what changed only. The
// request runs on the request pool; a check still under way is not started again.
class CatalogueKeeper : public BaseLogic
{
    Q_OBJECT
public:
    // How often the office is asked, by default: a price changed at the office is used by every
    // till within a few seconds.
    static constexpr int CheckEveryMsecs = 2000;

    CatalogueKeeper(std::shared_ptr<TillCatalogue> copy, TillCatalogue::Post post, int everyMsecs = CheckEveryMsecs,
                    QObject *parent = nullptr);

    // Checks now (a check under way is let finish first).
    void checkNow();

signals:
    // The copy took a change of the office (rows: how many came down).
    void changed(qint64 mark, qint64 rows);

private:
    std::shared_ptr<TillCatalogue> m_copy;
    TillCatalogue::Post m_post;
    QTimer m_timer;
    bool m_busy = false;
};
