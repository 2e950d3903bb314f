#pragma once

// The shard's blacksmithing as its crafting window knows it: the materials
// ([DEFNAME] keys blacksmithing_material_<m>_name, _resourceid), the items
// each material makes (blacksmithing_<m>_category_<c>_<i>; the base
// material's are blacksmithing_category_<c>_<i>), and the definition text of
// those items, as the shard's files hold them now.

#include "scriptparse.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class ShardIndex;

namespace Blacksmithing {

// An item in the crafting window: its category and its position there.
struct Key
{
    int category = 0;
    int position = 0;
    QString item; // the item's script name, as the key gives it
};

struct Material
{
    int number = 0;
    QString name;  // "Golden", as the window shows it
    QString word;  // blacksmithing_material_<m> ("golden"); often empty
    QString ingot; // _resourceid; i_ingot_iron for the base material when it names none
    QString skill; // _skill, as written ("Blacksmithing 85.0"); may be empty
    QList<Key> keys; // by category, then position
};

// An item's definition: its section, and the lines of the file from its
// header to its last line that is not blank or only a comment, as written.
struct Item
{
    QString file; // relative to the shard's folder
    ScriptParse::Section section;
    QStringList lines;
};

// Reads the shard's files as asked, each once.
class Shard
{
public:
    explicit Shard(const ShardIndex &index);
    ~Shard();

    // Every material by its number, the base material (0) first.
    const QList<Material> &materials();
    const Material *material(const QString &name); // by its name, in any case

    // The last definition of an item in the shard, or nothing.
    std::optional<Item> item(const QString &name);

    // What a material's ingot is mined and smelted from: the ingot, the ore
    // it is smelted from (the first of its RESOURCES) and the last region
    // resource that reaps that ore; each nothing when the shard lacks it.
    struct Mined
    {
        std::optional<Item> ingot, ore, vein;
    };
    Mined mined(const QString &ingot);

private:
    struct File;
    const File *file(const QString &shown);

    const ShardIndex &m_index;
    QHash<QString, std::shared_ptr<File>> m_files;
    std::optional<QList<Material>> m_materials;
};

// The script name of a metal's copy of a material's item: the metal's name
// form (metal) in place of the material's words (its name's form, its own
// word, its ingot's: i_golden_plate_helm, i_kryss_gold), or in front of a
// name without them (i_platemail_helm -> i_fire_platemail_helm). Lower-case.
QString copiedName(const Material &material, const QString &item, const QString &metal);

// The names of the shard's materials, in the window's order.
QStringList materialNames(const ShardIndex &index);

// The values of a resource list's items: "15 i_ingot_gold, 2 i_log" names
// i_ingot_gold and i_log.
QStringList resourceNames(QStringView list);

} // namespace Blacksmithing
