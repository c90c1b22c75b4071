#pragma once

// The member top-up dialog seen from a test: its pay way and the key and state of the
// top-up in hand.
#include "Client/ClientPayForm.h"
#include "TestSeam.h"

template <>
struct TestSeam<ClientPayForm>
{
    static int payType(const ClientPayForm &f) { return f.payType; }
    static QString receiveKey(const ClientPayForm &f) { return f.receiveKey; }
    static bool paidUnsaved(const ClientPayForm &f) { return f.paidUnsaved; }
    static bool printing(const ClientPayForm &f) { return f.printAfterTopUp; }
};
