-- The login database the program installs beside itself and copies into "assets" on
-- first use. Schema version 11.
CREATE TABLE sys_local_user (
    id             TEXT PRIMARY KEY,
    contactid      VARCHAR(50),
    login_name     VARCHAR(100),
    user_name      VARCHAR(100),
    isroot         INTEGER NOT NULL DEFAULT 0,
    is_last_login  INTEGER NOT NULL DEFAULT 0,
    last_login_time DateTime
);
CREATE TABLE sys_local_data (
    login_name  VARCHAR(100) PRIMARY KEY,
    login_data  TEXT,
    pwd_hash    VARCHAR(200)
);
CREATE TABLE sys_demodata (
    id          TEXT,
    username    VARCHAR(100),
    login_data  TEXT
);
CREATE TABLE databasevertion(Id text,vertion integer);
INSERT INTO databasevertion(Id, vertion) VALUES ('3f2b8c1e-6d4a-4f0e-9b7c-2a5d8e1f0c93', 11);
CREATE TABLE DataStatisticsLog (ID uniqueidentifier(100) NOT NULL, BehaviorType INTEGER, MacAddress NVARCHAR(50), IP NVARCHAR(50), IPAddress NVARCHAR(100), IPOperator NVARCHAR(100), ManyStores NVARCHAR(20), Version NVARCHAR(20), ChannelName NVARCHAR(100), SystemName NVARCHAR(100), ResolutionStr NVARCHAR(100), ContactId uniqueidentifier(100), SobId uniqueidentifier(100), UserId uniqueidentifier(100), CrashFileName NVARCHAR(100), CreateDate DateTime );
CREATE TABLE z_ProductState (ID varchar(50), name varchar(30), value INTEGER NOT NULL , content varchar(500));
CREATE TABLE ruv_SobVersion (contactid varchar(50), sobversion INTEGER NOT NULL );
CREATE TABLE ruv_CacheTag (contactid VARCHAR(50) NOT NULL, name VARCHAR(50) NOT NULL, value INTEGER NOT NULL, remark VARCHAR(200) );
INSERT INTO sys_demodata(id, username, login_data) VALUES ('7a7a03d7-ba0a-4e1e-a901-17fa4d7ed19e', 'liansuo_1:1001',
  '{"ContactId":"demo-chain-branch-1","ContactName":"连锁子门店1","SOBId":"demo-chain-sob-1","SOBState":"1","UserId":"demo-chain-user-1001","UserLoginName":"liansuo_1:1001","IsManyStores":"1","IsAdmin":false,"UserPerm":["Sale","SaleReturn","QuerySale","QueryProduct","AddClient"]}');
