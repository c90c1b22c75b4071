# Seconds each of the longer tests took in a whole plain suite run on 8 cores (docs/ci.md), for
# ctest to start the longest first (tests/CMakeLists.txt). Only the order matters: a test
# missing here costs nothing and starts after these. A new test of over a minute goes here.
set(TEST_COSTS
  tst_books_audit_pg=468 tst_e2e_return_rounded=88 tst_e2e_return_took=79 tst_backoffice_pg=276
  tst_backoffice_reports_pg=250 tst_backoffice_pay_pg=228 tst_e2e_return_bills=88 tst_e2e_line_takes=12
  tst_e2e_tenders=172
  # The other long ones (tests/CMakeLists.txt, LONG_TESTS), and the longest of the office's.
  tst_random_day=160 tst_random_day_pg=160 tst_e2e_member_account=150 tst_e2e_topup=150 tst_e2e_mobile_pay=51
  tst_e2e_ledger=102 tst_e2e_bill_discount_right=150 tst_e2e_refund_parts=150 tst_checkout=42
  tst_backoffice_tills=140 tst_backoffice_books_pg=120 tst_backoffice_returns_pg=110 tst_e2e_two_tills=165
  tst_e2e_two_tills_pg=120 tst_e2e_two_tills_two_servers_pg=100 tst_backoffice_topup_pg=90
  tst_backoffice_members_pg=90 tst_books_audit=80 tst_server_wire=80 tst_server_faults=80
  tst_till_catalogue=25 tst_till_catalogue_pg=28 tst_e2e_office_words=90 tst_backoffice_till_keys_pg=90
  tst_server_probes=75 tst_server_probes_pg=90)
