# Seconds each of the longer tests took in a whole suite run on 8 cores (see docs/ci.md), for
# ctest to start the longest first (tests/CMakeLists.txt). Only the order matters: a test
# missing here costs nothing and starts after these.
set(TEST_COSTS
  tst_books_audit_pg=468 tst_e2e_return_rounded=311 tst_e2e_return_took=289 tst_backoffice_pg=276
  tst_backoffice_reports_pg=250 tst_backoffice_pay_pg=228 tst_e2e_return_bills=210 tst_e2e_line_takes=185
  tst_e2e_tenders=172)
