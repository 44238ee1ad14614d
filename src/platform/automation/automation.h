#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include <QString>

// Late-bound automation: objects answer calls by member name through a dispatch interface, as an
// outside automation server does. Every status is one fixed 32-bit value shared by the servers and
// the program, so both agree on it and on the text shown for it.
using HRESULT = std::int32_t;
using DISPID = std::int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006);
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000E);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3);
constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = static_cast<HRESULT>(0x80080005);

constexpr bool failed(HRESULT status)
{
    return status < 0;
}

constexpr std::uint16_t DISPATCH_METHOD = 0x1;
constexpr std::uint16_t DISPATCH_PROPERTYGET = 0x2;
constexpr std::uint16_t DISPATCH_PROPERTYPUT = 0x4;
constexpr DISPID DISPID_PROPERTYPUT = -3;

// The kinds of value a variant holds, each by its fixed number.
enum VARTYPE : std::uint16_t { VT_EMPTY = 0, VT_I4 = 3, VT_BSTR = 8, VT_DISPATCH = 9, VT_BOOL = 11 };

class IDispatch;

// An automation variant: empty, a Boolean, a 32-bit integer, a string or a dispatch reference.
// A variant that holds an object takes late-bound calls: each one looks the member up by name first.
class OleVariant {
public:
    OleVariant() = default;
    OleVariant(bool value) : value_(value) {}
    OleVariant(int value) : value_(std::int32_t(value)) {}
    OleVariant(QString value) : value_(std::move(value)) {}
    OleVariant(const char*) = delete; // would silently become a Boolean
    explicit OleVariant(std::shared_ptr<IDispatch> dispatch)
    {
        if (dispatch)
            value_ = std::move(dispatch);
    }

    VARTYPE vt() const;
    bool isEmpty() const { return std::holds_alternative<std::monostate>(value_); }
    void clear() { value_ = std::monostate(); }
    IDispatch* dispatch() const;
    bool toBool() const;
    std::int32_t toInt() const;
    QString toString() const;

    // Late-bound calls on the object held; failures raise EOleError with the text to show.
    OleVariant get(const QString& name, const std::vector<OleVariant>& args = {}) const;
    void put(const QString& name, const std::vector<OleVariant>& args, const OleVariant& value) const;
    void put(const QString& name, const OleVariant& value) const { put(name, {}, value); }
    OleVariant call(const QString& name, const std::vector<OleVariant>& args = {}) const;

private:
    OleVariant invoke(const QString& name, std::uint16_t flags, const std::vector<OleVariant>& args,
                      const OleVariant* value) const;

    std::variant<std::monostate, bool, std::int32_t, QString, std::shared_ptr<IDispatch>> value_;
};

// The arguments of a call: the positional ones, and a put's value passed under DISPID_PROPERTYPUT.
class DispParams {
public:
    DispParams() = default;
    // The positional arguments first to last, and the value of a put or none.
    DispParams(const std::vector<OleVariant>& positional, const OleVariant* putValue);

    int count() const { return int(args_.size()); }
    int positionalCount() const { return int(args_.size() - namedArgs_.size()); }
    // The positional argument i, counted from the first.
    const OleVariant& positional(int i) const { return args_[args_.size() - 1 - i]; }
    // Whether the one named argument is the put's value, as a property put passes it.
    bool hasPutValue() const { return namedArgs_.size() == 1 && namedArgs_[0] == DISPID_PROPERTYPUT; }
    const OleVariant& putValue() const { return args_[0]; }
    const std::vector<DISPID>& namedArgs() const { return namedArgs_; }

private:
    // Stored last first: the last argument first, the named ones ahead of all positional ones.
    std::vector<OleVariant> args_;
    std::vector<DISPID> namedArgs_;
};

// What a server tells about an error of its own (answered with DISP_E_EXCEPTION).
struct ExcepInfo {
    QString source;
    QString description;
    HRESULT scode = S_OK;
};

// The dispatch interface an automation server implements.
class IDispatch {
public:
    virtual ~IDispatch() = default;
    virtual HRESULT getIDsOfNames(const QString& name, DISPID& id) = 0;
    virtual HRESULT invoke(DISPID id, std::uint16_t flags, const DispParams& params, OleVariant* result,
                           ExcepInfo* excepInfo) = 0;
};

// A server's member table lookup: names compare without regard to case.
HRESULT findMemberName(const QString& name, const std::vector<QString>& names, DISPID& id);

// A server object whose members stand in a table: the name lookup and the checks of the call's kind
// and argument count are made here, once for all members, before a member's handler runs.
class DispatchTable : public IDispatch {
public:
    enum class Kind {
        Get, // a method or a property get, without named arguments
        Put, // a property put, its value under DISPID_PROPERTYPUT
    };
    using Handler = std::function<HRESULT(const DispParams& params, OleVariant* result, ExcepInfo* info)>;
    struct Member {
        QString name;
        Kind kind;
        int positionalCount;
        Handler handler;
    };

    HRESULT getIDsOfNames(const QString& name, DISPID& id) override;
    HRESULT invoke(DISPID id, std::uint16_t flags, const DispParams& params, OleVariant* result,
                   ExcepInfo* excepInfo) override;

protected:
    void setMembers(std::vector<Member> members);

private:
    std::vector<Member> members_;
    std::vector<QString> names_;
};

// Makes a new object of a registered server, or answers the failing status.
using OleFactory = std::function<HRESULT(std::shared_ptr<IDispatch>& object)>;

// The servers known by their programmatic identifiers: one table for the whole process.
class OleRegistry {
public:
    static OleRegistry& system();

    // A later registration under the same name replaces the earlier one; the key it returns
    // removes only its own entry.
    std::uint64_t registerServer(const QString& progId, OleFactory factory);
    void unregisterServer(const QString& progId, std::uint64_t key);
    HRESULT create(const QString& progId, std::shared_ptr<IDispatch>& object) const;

private:
    struct Entry {
        std::uint64_t key;
        OleFactory factory;
    };
    std::map<QString, Entry> servers_; // by the lower-case identifier
    std::uint64_t nextKey_ = 1;
};

// Keeps a server registered for its own lifetime.
class OleRegistration {
public:
    OleRegistration() = default;
    OleRegistration(QString progId, OleFactory factory);
    ~OleRegistration();
    OleRegistration(OleRegistration&& other) noexcept
        : progId_(std::move(other.progId_)), key_(std::exchange(other.key_, 0))
    {
        other.progId_.clear();
    }
    OleRegistration& operator=(OleRegistration&& other) noexcept;
    OleRegistration(const OleRegistration&) = delete;
    OleRegistration& operator=(const OleRegistration&) = delete;

    bool isActive() const { return key_ != 0; }

private:
    QString progId_;
    std::uint64_t key_ = 0;
};

// A new object of the server registered under progId in the process's table.
OleVariant createOleObject(const QString& progId);

// The text shown for a failing status: its French message, trailing blanks and full stops cut,
// or "Erreur OLE" and the status in eight hexadecimal digits where there is none.
QString oleErrorText(HRESULT status);
