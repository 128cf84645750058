/*
 * Gives tests access to parts of a ZelPlayer. mediaSession and controlBinding are called directly,
 * while layerManager and mode go through member function pointers taken in explicit
 * instantiations, where access checks do not apply.
 */
#include "zel/testing/component/ZelPlayerTestPeer.hpp"

#include "zel/testing/PrivateMember.hpp"

namespace zel {

namespace {

template <class T> struct Getter { using type = std::shared_ptr<T> (ZelPlayer::*)() const; };
struct LayerManager : Getter<ZelLayerManager> {};
struct Mode : Getter<ZelPlayerMode> {};

// The tag picks the getter, and the result type follows from it.
template <class Tag> auto call(const ZelPlayer& player) {
    return (player.*test::PrivateMember<Tag>::pointer)();
}

} // namespace

template struct test::PrivateMemberGrant<LayerManager, &ZelPlayer::layerManager>;
template struct test::PrivateMemberGrant<Mode, &ZelPlayer::mode>;

std::shared_ptr<ZelMediaSession> ZelPlayerTestPeer::mediaSession(const ZelPlayer& p) {
    return p.mediaSession();
}

std::shared_ptr<ZelPlayerControlBinding> ZelPlayerTestPeer::controlBinding(const ZelPlayer& p) {
    return p.controlBinding();
}

std::shared_ptr<ZelLayerManager> ZelPlayerTestPeer::layerManager(const ZelPlayer& p) {
    return call<LayerManager>(p);
}

std::shared_ptr<ZelPlayerMode> ZelPlayerTestPeer::mode(const ZelPlayer& p) {
    return call<Mode>(p);
}

} // namespace zel
