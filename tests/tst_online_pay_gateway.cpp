// The scan-to-pay window against the embedded back office's payment gateway, through the
// module's real request object: what the cashier sees for each demo outcome and what the
// gateway keeps in backoffice.db.
#include "AppProperty.h"
#include "EmbeddedOffice.h"
#include "PayOrders.h"
#include "FilePeek.h"
#include "OnlinePay/ScanCodePayForm.h"
#include "ScriptedDialogs.h"
#include "TestHome.h"
#include "UserLoginInfo.h"
#include "Wire.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>
#include <memory>

namespace {

QJsonObject merchant()
{
    QFile file(QStringLiteral(":/backoffice/demo_store.json"));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object().value("Merchants").toArray().at(0).toObject();
}

} // namespace

class TestOnlinePayGateway : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void paymentCode_data();
    void paymentCode();
    void qrOrder_data();
    void qrOrder();

private:
    PayOrders orders() const;
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<EmbeddedOffice> m_office;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<QWidget> m_opener;
};

void TestOnlinePayGateway::init()
{
    m_home.reset(new TestHome);
    m_home->createLoginDb();
    m_office.reset(new EmbeddedOffice(m_home->filePath("office")));
    const QJsonObject m = merchant();
    AppProperty::userLoginInfo->ContactId = m.value("Store").toObject().value("ContactId").toString();
    AppProperty::userLoginInfo->UserId = m.value("UserId").toString();
    m_dialogs.reset(new ScriptedDialogs);
    m_opener.reset(new QWidget);
    m_opener->resize(1024, 768);
    m_opener->show();
}

void TestOnlinePayGateway::cleanup()
{
    m_opener.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_dialogs.reset();
    m_office.reset();
    m_home.reset();
}

PayOrders TestOnlinePayGateway::orders() const
{
    return PayOrders(m_home->filePath("office/backoffice.db"));
}

void TestOnlinePayGateway::paymentCode_data()
{
    QTest::addColumn<int>("payType");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("paid");
    QTest::newRow("Alipay, paid at once") << 1 << "289000000000000001" << true;
    QTest::newRow("WeChat, paid at the third query") << 2 << "289000000000000002" << true;
    QTest::newRow("Alipay, refused") << 1 << "289000000000000003" << false;
}

void TestOnlinePayGateway::paymentCode()
{
    QFETCH(int, payType);
    QFETCH(QString, code);
    QFETCH(bool, paid);
    QPointer<ScanCodePayForm> w = new ScanCodePayForm(payType, 23.4, 2, m_opener.get());
    QSignalSpy over(w.data(), &ScanCodePayForm::payOver);
    w->show();
    auto *field = w->findChild<QLineEdit *>("le_scanbarcode");
    field->setText(code);
    QMetaObject::invokeMethod(field, "returnPressed");
    if (paid) {
        QTRY_COMPARE_WITH_TIMEOUT(over.size(), 1, 15000);
        QVERIFY(ServerReply::isBoolSuccess(over.first().first().toJsonObject()));
        QCOMPARE(orders().paidAndKept().cents(2340).type(payType).count(),
                 1);
        return;
    }
    QTRY_COMPARE(m_dialogs->alerts, QStringList{"顾客账户余额不足，支付失败"});
    QCOMPARE(over.size(), 0);
    w->findChild<QPushButton *>("pb_close")->click();
    QCOMPARE(over.size(), 1);
    QVERIFY(!ServerReply::isBoolSuccess(over.first().first().toJsonObject()));
    QCOMPARE(orders().count(), 0);
}

void TestOnlinePayGateway::qrOrder_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<bool>("paid");
    QTest::newRow("paid at the first query") << 23.41 << true;
    QTest::newRow("failing order, closed by the cashier") << 23.43 << false;
}

void TestOnlinePayGateway::qrOrder()
{
    QFETCH(double, amount);
    QFETCH(bool, paid);
    QPointer<ScanCodePayForm> w = new ScanCodePayForm(1, amount, 1, m_opener.get());
    QSignalSpy over(w.data(), &ScanCodePayForm::payOver);
    QSignalSpy display(w.data(), &ScanCodePayForm::signal_send);
    w->show();
    if (paid) {
        QTRY_COMPARE_WITH_TIMEOUT(over.size(), 1, 15000);
        QVERIFY(ServerReply::isBoolSuccess(over.first().first().toJsonObject()));
        QCOMPARE(orders().paidAndKept().way(1).count(), 1);
        return;
    }
    // The picture the customer scans names the order.
    QString picture;
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        for (const QList<QVariant> &m : display)
            if (m.first().toJsonObject().value("type").toInt() == 10)
                picture = m.first().toJsonObject().value("Path").toString();
        return !picture.isEmpty();
    }(), 15000);
    const QString zbarimg = QStandardPaths::findExecutable("zbarimg");
    if (!zbarimg.isEmpty()) {
        QProcess read;
        read.start(zbarimg, {"--quiet", "--raw", picture});
        QVERIFY(read.waitForFinished(30000));
        QVERIFY(QString::fromUtf8(read.readAllStandardOutput()).contains("amt=2343"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_dialogs->hasBanner(2, "支付失败，请重新付款"), 15000);
    w->findChild<QPushButton *>("pb_close")->click();
    QTRY_COMPARE_WITH_TIMEOUT(over.size(), 1, 15000);
    QVERIFY(!ServerReply::isBoolSuccess(over.first().first().toJsonObject()));
    QCOMPARE(orders().refund("1").count(), 1);
    QCOMPARE(orders().status("1").count(), 0);
    QVERIFY(!QFile::exists(picture));
}

QTEST_MAIN(TestOnlinePayGateway)
#include "tst_online_pay_gateway.moc"
