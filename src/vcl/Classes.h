// The component model the program's windows are built from: owned
// components addressed by index, bound method events, string lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TObject {
 public:
  virtual ~TObject() = default;
};

// A bound method reference: an object and a trampoline, two words, empty when
// no handler is assigned. Handlers are bound with MakeMethod<&T::Handler>(obj);
// tests may bind any callable object they keep alive.
template <class Sig>
class TEvent;

template <class R, class... Args>
class TEvent<R(Args...)> {
 public:
  using Trampoline = R (*)(void*, Args...);

  TEvent() = default;
  TEvent(void* object, Trampoline code) : object_(object), code_(code) {}

  template <auto Method, class T>
  static TEvent Bind(T* object) {
    return TEvent(object, [](void* self, Args... args) -> R {
      return (static_cast<T*>(self)->*Method)(std::forward<Args>(args)...);
    });
  }

  // Binds a callable (lambda, functor) by address; it must outlive the event.
  template <class F>
  static TEvent Of(F* callable) {
    return TEvent(callable, [](void* self, Args... args) -> R {
      return (*static_cast<F*>(self))(std::forward<Args>(args)...);
    });
  }

  explicit operator bool() const { return code_ != nullptr; }
  bool Assigned() const { return code_ != nullptr; }
  R operator()(Args... args) const { return code_(object_, std::forward<Args>(args)...); }

  void* Object() const { return object_; }
  Trampoline Code() const { return code_; }
  bool operator==(const TEvent& other) const = default;

 private:
  void* object_ = nullptr;
  Trampoline code_ = nullptr;
};

template <auto Method, class T>
auto MakeMethod(T* object);

namespace vcl_detail {
template <class M>
struct MethodTraits;
template <class T, class R, class... Args>
struct MethodTraits<R (T::*)(Args...)> {
  using Event = TEvent<R(Args...)>;
};
}  // namespace vcl_detail

template <auto Method, class T>
auto MakeMethod(T* object) {
  using Event = typename vcl_detail::MethodTraits<decltype(Method)>::Event;
  return Event::template Bind<Method>(object);
}

using TNotifyEvent = TEvent<void(TObject* Sender)>;

// Owner and owned components. An owner keeps what it owns in creation order
// (addressed by index) and frees it, last created first.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const;
  TComponent* FindComponent(const std::string& name) const;

  std::string Name;
  std::int32_t Tag = 0;

  // Runs before the destructor, while the object is still whole (forms fire
  // OnDestroy here). Use Free() to destroy a component.
  virtual void BeforeDestruction() {}
  static void Free(TComponent* component);

  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);

 protected:
  void DestroyComponents();

 private:
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TObject {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Strings(int index) const;
  const std::string& operator[](int index) const { return Strings(index); }
  void Put(int index, const std::string& value);
  int Add(const std::string& value);
  void Insert(int index, const std::string& value);
  void Delete(int index);
  void Clear() { items_.clear(); }
  int IndexOf(const std::string& value) const;  // without regard to case
  // Ascending, comparing without regard to case by the user's locale.
  void Sort();
  std::string Text() const;  // lines joined with CR LF
  const std::vector<std::string>& Items() const { return items_; }

 private:
  std::vector<std::string> items_;
};
