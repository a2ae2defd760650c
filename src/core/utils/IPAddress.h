#pragma once

#include <QString>
#include <QtGlobal>

// The device's up IPv4 interfaces, in the order the system lists them. Each
// listing fills its own table, so listings on several threads never meet.
constexpr int kMaxAddresses = 32;

struct InterfaceTable {
    QString if_names[kMaxAddresses];
    QString ip_names[kMaxAddresses];
    quint32 ip_addrs[kMaxAddresses] = {};  // network byte order
    int count = 0;
};

// Clears every entry.
void InitAddresses(InterfaceTable &table);
// Fills the table: alias interfaces ("eth0:1") fold into their base name, an
// interface listed twice in a row counts once, interfaces that are down are left
// out; at most 32 entries.
void GetIPAddresses(InterfaceTable &table);
