-- The configuration database: one table of settings rows, read by the configuration account.
create table system_cfg (
    id_cfg integer not null primary key,
    cfg_tree varchar(64) not null,
    cfg_class varchar(32) not null,
    cfg_class_criteria varchar(255),
    cfg_key varchar(255) not null,
    cfg_value varchar(4000)
);
create generator gen_system_cfg;
set term ^ ;
create trigger system_cfg_bi for system_cfg active before insert position 0 as
begin
    if (new.id_cfg is null) then new.id_cfg = next value for gen_system_cfg;
end^
set term ; ^
commit;
grant select on system_cfg to VUFYWW;
commit;
