/*
 * Builds the script template that the list families share, once for each server, and the label
 * pairs of their windows. The placeholders in braces stay unfilled here and name window fields or
 * values of the chosen kind.
 */
#include "listblock.h"

namespace {

QStringList blockFor(const ListBlock &b, Server server)
{
    const bool sourceX = server == Server::SourceX;
    // Picks this server's wording; for bows that is TYPE=15 or TYPE={type}.
    const QString type = u"TYPE="_qs + b.type[server];
    const QString id = u"{id}"_qs;
    // Source-X: ID= copies the base item's type, so TYPE= follows it.
    QStringList lines{
        u"[ITEMDEF i_{name:txtName}{suffix}]"_qs,
        u"DEFNAME=i_{name:txtName}{suffix}"_qs,
        u"NAME={txtName}{display}"_qs,
        sourceX ? id : type,
        sourceX ? type : id,
        b.valueKey[server] + u"={"_qs + b.valueField + u'}',
        u"SKILLMAKE=blacksmithing {txtSkill}"_qs,
        (sourceX ? u"RESOURCES"_qs : u"RESSOURCES"_qs) + u"={txtRessources}"_qs,
        u"REQSTR={TxtStr}"_qs,
    };
    lines += sourceX ? b.ownLinesSourceX : b.ownLines55i;
    // The empty string gives the blank line that parts the item's keys from its trigger, so a
    // family's own lines must come before it.
    lines += QStringList{
        QString(),
        u"ON=@CREATE"_qs,
        u"COLOR={txtColor}"_qs,
        u"HITPOINTS={txtHits}"_qs,
    };
    return lines;
}

} // namespace

PerServer<QStringList> listBlock(const ListBlock &block)
{
    return {blockFor(block, Server::Sphere55i), blockFor(block, Server::SourceX)};
}

QList<Design::Buddy> listBuddies(std::initializer_list<Design::Buddy> own)
{
    QList<Design::Buddy> buddies{
        // label            field
        {u"lblName"_qs,       u"txtName"_qs},
        {u"lblColor"_qs,      u"txtColor"_qs},
        {u"lblSkillmake"_qs,  u"txtSkill"_qs},
        {u"lblStr"_qs,        u"TxtStr"_qs},
        {u"lblRessources"_qs, u"txtRessources"_qs},
        {u"lblHitpoints"_qs,  u"txtHits"_qs},
    };
    // Bows pass two pairs, which follow the six shared ones.
    for (const Design::Buddy &b : own)
        buddies.append(b);
    return buddies;
}
