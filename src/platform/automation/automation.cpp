/*
 * Carries late-bound calls from an OleVariant to the object it holds, and finds servers by
 * identifier. A call resolves its member name to an id, packs its arguments into DispParams and
 * invokes the object; a failing status comes back as an EOleError. DispatchTable is the server
 * side of that exchange, checking each call before a handler runs. OleRegistry keeps the
 * factories, OleRegistration ties an entry to an object's lifetime, and createOleObject turns a
 * factory's result into a variant.
 */
#include "platform/automation/automation.h"

#include "platform/base/exceptions.h"

namespace {

// The French messages for the statuses our servers and this layer answer.
QString statusMessage(HRESULT status)
{
    switch (status) {
    case E_NOINTERFACE:
        return QStringLiteral("Cette interface n'est pas prise en charge");
    case E_FAIL:
        return QStringLiteral("Erreur non spécifiée");
    case DISP_E_MEMBERNOTFOUND:
        return QStringLiteral("Membre introuvable.");
    case DISP_E_TYPEMISMATCH:
        return QStringLiteral("Le type ne correspond pas.");
    case DISP_E_UNKNOWNNAME:
        return QStringLiteral("Nom inconnu.");
    case DISP_E_EXCEPTION:
        return QStringLiteral("Une exception s'est produite.");
    case DISP_E_BADPARAMCOUNT:
        return QStringLiteral("Nombre de paramètres non valide.");
    case CO_E_CLASSSTRING:
        return QStringLiteral("Chaîne de classe non valide");
    case CO_E_SERVER_EXEC_FAILURE:
        return QStringLiteral("Échec de l'exécution du serveur");
    default:
        // An empty text sends oleErrorText to its numeric form.
        return {};
    }
}

// Messages end without blanks or full stops; the default handler adds its own stop.
QString cutTrailing(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1].isSpace() || text[end - 1] == QLatin1Char('.')))
        --end;
    text.truncate(end);
    return text;
}

[[noreturn]] void raise(HRESULT status)
{
    throw EOleError(oleErrorText(status), status);
}

} // namespace

QString oleErrorText(HRESULT status)
{
    const QString text = cutTrailing(statusMessage(status));
    if (!text.isEmpty())
        return text;
    // The unsigned cast keeps a negative status from printing with a minus sign: 0x80004001 gives
    // "Erreur OLE 80004001".
    return QStringLiteral("Erreur OLE ") +
           QString::number(quint32(status), 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

VARTYPE OleVariant::vt() const
{
    // Indexed by the alternative held, so the order must follow the alternatives of value_ in the
    // header.
    static constexpr VARTYPE types[] = {VT_EMPTY, VT_BOOL, VT_I4, VT_BSTR, VT_DISPATCH};
    return types[value_.index()];
}

IDispatch* OleVariant::dispatch() const
{
    // Any other kind of value gives null, which invoke reports as E_NOINTERFACE.
    const auto* d = std::get_if<std::shared_ptr<IDispatch>>(&value_);
    return d ? d->get() : nullptr;
}

bool OleVariant::toBool() const
{
    if (const auto* b = std::get_if<bool>(&value_))
        return *b;
    if (const auto* i = std::get_if<std::int32_t>(&value_))
        return *i != 0;
    throw EOleError(oleErrorText(DISP_E_TYPEMISMATCH), DISP_E_TYPEMISMATCH);
}

std::int32_t OleVariant::toInt() const
{
    if (const auto* i = std::get_if<std::int32_t>(&value_))
        return *i;
    // True converts to -1, all bits set, as automation Booleans do.
    if (const auto* b = std::get_if<bool>(&value_))
        return *b ? -1 : 0;
    throw EOleError(oleErrorText(DISP_E_TYPEMISMATCH), DISP_E_TYPEMISMATCH);
}

QString OleVariant::toString() const
{
    if (const auto* s = std::get_if<QString>(&value_))
        return *s;
    if (const auto* i = std::get_if<std::int32_t>(&value_))
        return QString::number(*i);
    // Empty reads as an empty text, while a Boolean or an object is a type mismatch.
    if (isEmpty())
        return {};
    throw EOleError(oleErrorText(DISP_E_TYPEMISMATCH), DISP_E_TYPEMISMATCH);
}

OleVariant OleVariant::get(const QString& name, const std::vector<OleVariant>& args) const
{
    // Both flags are passed because a late-bound caller cannot tell a method from a property read.
    return invoke(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, nullptr);
}

void OleVariant::put(const QString& name, const std::vector<OleVariant>& args, const OleVariant& value) const
{
    invoke(name, DISPATCH_PROPERTYPUT, args, &value);
}

OleVariant OleVariant::call(const QString& name, const std::vector<OleVariant>& args) const
{
    return invoke(name, DISPATCH_METHOD, args, nullptr);
}

OleVariant OleVariant::invoke(const QString& name, std::uint16_t flags, const std::vector<OleVariant>& args,
                              const OleVariant* value) const
{
    IDispatch* object = dispatch();
    if (!object)
        raise(E_NOINTERFACE);

    // The name is looked up at every call: the server may answer differently each time.
    DISPID id = 0;
    const HRESULT lookup = object->getIDsOfNames(name, id);
    if (lookup == DISP_E_UNKNOWNNAME)
        throw EOleError(QStringLiteral("Méthode '%1' non supportée par l'objet Automation").arg(name), lookup);
    if (failed(lookup))
        raise(lookup);

    const DispParams params(args, value);
    OleVariant result;
    ExcepInfo info;
    // A put hands over a null result, so a Put handler has nowhere to write an answer.
    const HRESULT status = object->invoke(id, flags, params, value ? nullptr : &result, &info);
    if (status == DISP_E_EXCEPTION) {
        // The server's own description wins; without one, the text comes from its scode, or from
        // DISP_E_EXCEPTION when scode was left at S_OK.
        const QString description = cutTrailing(info.description);
        const HRESULT code = info.scode != S_OK ? info.scode : status;
        if (!description.isEmpty())
            throw EOleError(description, code);
        raise(code);
    }
    if (failed(status))
        raise(status);
    return result;
}

DispParams::DispParams(const std::vector<OleVariant>& positional, const OleVariant* putValue)
{
    if (putValue) {
        // The put value goes in first because putValue reads args_[0]. Arguments a, b with value v
        // are stored v, b, a, and positional(0) reads index 3 - 1 - 0, which is a.
        args_.push_back(*putValue);
        namedArgs_.push_back(DISPID_PROPERTYPUT);
    }
    args_.insert(args_.end(), positional.rbegin(), positional.rend());
}

HRESULT findMemberName(const QString& name, const std::vector<QString>& names, DISPID& id)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0) {
            // Ids start at 1 and follow the table's order; of two names equal but for case, the
            // first is found.
            id = DISPID(i + 1);
            return S_OK;
        }
    return DISP_E_UNKNOWNNAME;
}

void DispatchTable::setMembers(std::vector<Member> members)
{
    members_ = std::move(members);
    // names_ is rebuilt in step with members_, since an id found in one indexes the other.
    names_.clear();
    for (const Member& m : members_)
        names_.push_back(m.name);
}

HRESULT DispatchTable::getIDsOfNames(const QString& name, DISPID& id)
{
    return findMemberName(name, names_, id);
}

HRESULT DispatchTable::invoke(DISPID id, std::uint16_t flags, const DispParams& params, OleVariant* result,
                              ExcepInfo* excepInfo)
{
    // Ids may come from any caller, so the range is checked before id - 1 is used as an index.
    if (id < 1 || id > DISPID(members_.size()))
        return DISP_E_MEMBERNOTFOUND;
    const Member& member = members_[id - 1];
    if (member.kind == Kind::Put) {
        if (!(flags & DISPATCH_PROPERTYPUT) || !params.hasPutValue())
            return DISP_E_MEMBERNOTFOUND;
        // The put value is not counted here: a Put member with positionalCount 1 takes one index
        // plus its value.
        if (params.positionalCount() != member.positionalCount)
            return DISP_E_BADPARAMCOUNT;
    } else {
        if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)))
            return DISP_E_MEMBERNOTFOUND;
        // count() includes named arguments, so a stray one makes the count wrong and is refused.
        if (params.count() != member.positionalCount)
            return DISP_E_BADPARAMCOUNT;
    }
    return member.handler(params, result, excepInfo);
}

OleRegistry& OleRegistry::system()
{
    static OleRegistry registry;
    return registry;
}

std::uint64_t OleRegistry::registerServer(const QString& progId, OleFactory factory)
{
    const std::uint64_t key = nextKey_++;
    // Replacing the entry also replaces its key, which leaves the earlier holder's key without
    // effect.
    servers_[progId.toLower()] = Entry{key, std::move(factory)};
    return key;
}

void OleRegistry::unregisterServer(const QString& progId, std::uint64_t key)
{
    const auto found = servers_.find(progId.toLower());
    // If key 1 was replaced by key 2 under the same name, removing with key 1 must leave the newer
    // server in place.
    if (found != servers_.end() && found->second.key == key)
        servers_.erase(found);
}

HRESULT OleRegistry::create(const QString& progId, std::shared_ptr<IDispatch>& object) const
{
    const auto found = servers_.find(progId.toLower());
    if (found == servers_.end())
        return CO_E_CLASSSTRING; // no class under that name
    const HRESULT status = found->second.factory(object);
    // A factory that reports success without an object is turned into a failure, so
    // createOleObject does not return an empty variant.
    if (!failed(status) && !object)
        return E_NOINTERFACE;
    return status;
}

// progId_ is declared before key_, so it is already set when the registration reads it.
OleRegistration::OleRegistration(QString progId, OleFactory factory)
    : progId_(std::move(progId)), key_(OleRegistry::system().registerServer(progId_, std::move(factory)))
{
}

OleRegistration::~OleRegistration()
{
    // A default-made or moved-from registration has key 0 and removes nothing.
    if (isActive())
        OleRegistry::system().unregisterServer(progId_, key_);
}

OleRegistration& OleRegistration::operator=(OleRegistration&& other) noexcept
{
    if (this != &other) {
        // The entry held so far is released before its name and key are overwritten; afterwards
        // nothing could remove it.
        if (isActive())
            OleRegistry::system().unregisterServer(progId_, key_);
        progId_ = std::move(other.progId_);
        // Zeroing the source's key leaves one owner, so the entry is not removed when the source
        // is destroyed.
        key_ = std::exchange(other.key_, 0);
        other.progId_.clear();
    }
    return *this;
}

OleVariant createOleObject(const QString& progId)
{
    std::shared_ptr<IDispatch> object;
    const HRESULT status = OleRegistry::system().create(progId, object);
    if (failed(status))
        raise(status);
    return OleVariant(std::move(object));
}
