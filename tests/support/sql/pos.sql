-- A point-of-sale database as the kitchen display reads it. No foreign keys: tests may leave rows out
-- on purpose (a ticket whose bill is missing is simply not read).
create table nom_object (
    id_object integer not null primary key,
    object_name varchar(100)
);
create table invent (
    id_invent integer not null primary key,
    invent_name varchar(100)
);
create table right_user (
    user_name varchar(31) not null primary key,
    user_name_long varchar(100)
);
create table stock (
    id_stock integer not null primary key,
    stock_name varchar(100),
    pos_code varchar(20),
    is_modifier smallint default 0 not null,
    is_use smallint default 1 not null
);
create table smetka_trans (
    id_smetka_trans integer not null primary key,
    trans_end timestamp
);
create table smetka_head (
    id_smetka_head integer not null primary key,
    id_object integer,
    table_no varchar(20),
    smetka_num varchar(20),
    smetka_date timestamp,
    user_owner varchar(31)
);
create table smetka_bon_invent (
    id_smetka_invent integer not null primary key,
    id_smetka_head integer,
    id_smetka_trans integer,
    id_invent integer,
    bon_date timestamp,
    bon_num varchar(20),
    status integer default 0 not null
);
create table smetka_line (
    id_smetka_line integer not null primary key,
    id_smetka_bon integer,
    id_stock integer,
    id_mod_session integer,
    qty_post numeric(15,3) default 0,
    qty_void numeric(15,3) default 0,
    status integer default 0 not null
);
create index smetka_line_bon on smetka_line (id_smetka_bon);
create table smetka_modiffier (
    id_smetka_modiffier integer not null primary key,
    id_mod_session integer,
    id_stock integer
);
create index smetka_modiffier_session on smetka_modiffier (id_mod_session);
create table smetka_line_complete (
    id_smetka_line integer not null primary key,
    complete_time timestamp default current_timestamp
);
create table system_info (
    info_key varchar(50) not null primary key,
    info_value varchar(255)
);

create generator gen_nom_object;
create generator gen_invent;
create generator gen_stock;
create generator gen_smetka_trans;
create generator gen_smetka_head;
create generator gen_smetka_bon_invent;
create generator gen_smetka_line;
create generator gen_smetka_modiffier;
create generator gen_mod_session;

set term ^ ;
-- 1 marks the line complete (one row), 0 removes the mark; repeating a call changes nothing.
create procedure smetka_line_complete_modify (id_smetka_line integer, is_complete integer)
as
begin
    if (is_complete = 1) then
    begin
        if (not exists (select 1 from smetka_line_complete c where c.id_smetka_line = :id_smetka_line)) then
            insert into smetka_line_complete (id_smetka_line) values (:id_smetka_line);
    end
    else
        delete from smetka_line_complete c where c.id_smetka_line = :id_smetka_line;
end^
set term ; ^
commit;

insert into system_info (info_key, info_value) values ('PATCH_VERSION', '49');
commit;

grant select on nom_object to ORDEVO_POS;
grant select on invent to ORDEVO_POS;
grant select on right_user to ORDEVO_POS;
grant select on stock to ORDEVO_POS;
grant select on smetka_trans to ORDEVO_POS;
grant select on smetka_head to ORDEVO_POS;
grant select on smetka_bon_invent to ORDEVO_POS;
grant select on smetka_line to ORDEVO_POS;
grant select on smetka_modiffier to ORDEVO_POS;
grant select on smetka_line_complete to ORDEVO_POS;
grant select on system_info to ORDEVO_POS;
grant select, insert, delete on smetka_line_complete to procedure smetka_line_complete_modify;
grant execute on procedure smetka_line_complete_modify to ORDEVO_POS;
commit;
