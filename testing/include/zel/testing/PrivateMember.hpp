#pragma once

namespace zel::test {

/// Reads a member a class keeps private, so that a shipped header needs no friend for its tests.
/// The names in an explicit instantiation are exempt from access checking: instantiating
/// `PrivateMemberGrant<Tag, &Class::member_>` (in one source file only) leaves the member's
/// address in `PrivateMember<Tag>::pointer` before `main` runs. `Tag::type` is the member's
/// pointer type.
template <class Tag> struct PrivateMember { static inline typename Tag::type pointer = nullptr; };

template <class Tag, typename Tag::type Member> struct PrivateMemberGrant {
    PrivateMemberGrant() { PrivateMember<Tag>::pointer = Member; }
    static PrivateMemberGrant instance;
};

template <class Tag, typename Tag::type Member>
PrivateMemberGrant<Tag, Member> PrivateMemberGrant<Tag, Member>::instance;

/// `object`'s member named by `Tag`.
template <class Tag, class Object> decltype(auto) privateMember(Object& object) {
    return object.*PrivateMember<Tag>::pointer;
}

} // namespace zel::test
