/*
 * Lets tests read private members of ZelMediaSession. Each tag struct gives the type of a pointer
 * to one member, an explicit instantiation ties the tag to the actual member, and the static
 * readers fetch the member through test::privateMember with that tag. A new reader needs all three
 * parts.
 */
#include "zel/testing/component/ZelMediaSessionTestPeer.hpp"

#include "zel/platform/Timer.hpp"
#include "zel/platform/rx/Disposable.hpp"
#include "zel/testing/PrivateMember.hpp"

namespace zel {

namespace {

// T has to fit the member's declaration, const included, as for AdLayer: a pointer to a const
// member does not convert to one without const.
template <class T> struct Member { using type = T ZelMediaSession::*; };
struct LayerManager : Member<std::shared_ptr<ZelLayerManager>> {};
struct DrmProvider : Member<std::shared_ptr<ZelDRMProvider>> {};
struct Analytics : Member<std::optional<std::vector<std::shared_ptr<ZelAnalytics>>>> {};
struct AdLayer : Member<const std::shared_ptr<ZelAdLayer>> {};
struct AdTimer : Member<std::shared_ptr<platform::Timer>> {};
struct PassedPlaybackTime : Member<std::int64_t> {};
struct DisposeBag : Member<std::unique_ptr<platform::rx::DisposeBag>> {};
struct ErrorSubscription : Member<platform::rx::DisposablePtr> {};

} // namespace

// Access checks do not apply to the names in an explicit instantiation, which is why private
// members can be named here.
template struct test::PrivateMemberGrant<LayerManager, &ZelMediaSession::layerManager_>;
template struct test::PrivateMemberGrant<DrmProvider, &ZelMediaSession::drmProvider_>;
template struct test::PrivateMemberGrant<Analytics, &ZelMediaSession::analyitcs_>;
template struct test::PrivateMemberGrant<AdLayer, &ZelMediaSession::adLayer_>;
template struct test::PrivateMemberGrant<AdTimer, &ZelMediaSession::adTimer_>;
template struct test::PrivateMemberGrant<PassedPlaybackTime, &ZelMediaSession::passedPlaybackTime_>;
template struct test::PrivateMemberGrant<DisposeBag, &ZelMediaSession::disposeBag_>;
template struct test::PrivateMemberGrant<ErrorSubscription, &ZelMediaSession::errorSubscription_>;

// The reference is to the session's own member, so it must not outlive the session.
const std::shared_ptr<ZelLayerManager>&
ZelMediaSessionTestPeer::layerManager(const ZelMediaSession& session) {
    return test::privateMember<LayerManager>(session);
}

const std::shared_ptr<ZelDRMProvider>&
ZelMediaSessionTestPeer::drmProvider(const ZelMediaSession& session) {
    return test::privateMember<DrmProvider>(session);
}

// An absent list and an empty one are different results.
const std::optional<std::vector<std::shared_ptr<ZelAnalytics>>>&
ZelMediaSessionTestPeer::analytics(const ZelMediaSession& session) {
    return test::privateMember<Analytics>(session);
}

const std::shared_ptr<ZelAdLayer>&
ZelMediaSessionTestPeer::adLayer(const ZelMediaSession& session) {
    return test::privateMember<AdLayer>(session);
}

// Tells only that a timer is held, not whether it is still running.
bool ZelMediaSessionTestPeer::hasAdTimer(const ZelMediaSession& session) {
    return test::privateMember<AdTimer>(session) != nullptr;
}

std::int64_t ZelMediaSessionTestPeer::passedPlaybackTime(const ZelMediaSession& session) {
    return test::privateMember<PassedPlaybackTime>(session);
}

// False both when there is no bag and when the bag is empty.
bool ZelMediaSessionTestPeer::hasSubscriptions(const ZelMediaSession& session) {
    const auto& bag = test::privateMember<DisposeBag>(session);
    return bag && bag->size() > 0;
}

bool ZelMediaSessionTestPeer::hasErrorSubscription(const ZelMediaSession& session) {
    return test::privateMember<ErrorSubscription>(session) != nullptr;
}

} // namespace zel
