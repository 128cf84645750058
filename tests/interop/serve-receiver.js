'use strict';
// Our sender's round trip against an independent cast receiver: the castv2 package's server
// (its TLS, framing and messages) with a thin application on top, and zelplayer-demo handing
// its session over to it and back.
//
// usage: node serve-receiver.js CERT_PEM KEY_PEM ZELPLAYER_DEMO [DEMO_ARGS...]
const fs = require('fs');
const { log, fail, bound, check, start, requirePackage } = require('./lib/peers');

const castv2 = requirePackage('castv2');

const [certFile, keyFile, demoPath, ...demoArgs] = process.argv.slice(2);
if (!demoPath) fail(new Error('usage: node serve-receiver.js CERT KEY ZELPLAYER_DEMO [ARGS...]'));
bound(90);

const ns = {
  connection: 'urn:x-cast:com.google.cast.tp.connection',
  heartbeat: 'urn:x-cast:com.google.cast.tp.heartbeat',
  receiver: 'urn:x-cast:com.google.cast.receiver',
  media: 'urn:x-cast:com.google.cast.media',
};
const platform = 'receiver-0';
const transport = 'interop-transport-1';

const server = new castv2.Server({ key: fs.readFileSync(keyFile), cert: fs.readFileSync(certFile) });
server.on('error', fail);

// What the receiver was asked, in order (heartbeats left out), and its state.
const heard = [];
let application = null;
let media = null;
const volume = { level: 1, muted: false };
const connected = new Map(); // client id -> sender ids connected to the application
const pongs = []; // senders that answered the receiver's PING

function send(client, from, to, namespace, message) {
  if (server.clients[client]) server.send(client, from, to, namespace, JSON.stringify(message));
}

function receiverStatus(requestId) {
  const applications = application ? [{
    appId: application.appId, displayName: 'Interop receiver', sessionId: application.sessionId,
    transportId: transport, namespaces: [{ name: ns.media }], statusText: 'Ready',
  }] : [];
  return { type: 'RECEIVER_STATUS', requestId, status: { applications, volume } };
}

function mediaStatus(requestId) {
  return { type: 'MEDIA_STATUS', requestId, status: media ? [{ ...media }] : [] };
}

function broadcast(namespace, message) {
  for (const [client, senders] of connected) {
    if (namespace === ns.receiver || senders.size > 0)
      send(client, namespace === ns.receiver ? platform : transport, '*', namespace, message);
  }
}

server.on('message', (client, source, destination, namespace, data) => {
  let message;
  try {
    message = JSON.parse(data);
  } catch (error) {
    fail(new Error(`our sender sent a payload that is no JSON on ${namespace}: ${data}`));
  }
  if (!connected.has(client)) connected.set(client, new Set());
  const requestId = message.requestId;
  if (namespace === ns.heartbeat) {
    if (message.type === 'PING') send(client, destination, source, ns.heartbeat, { type: 'PONG' });
    if (message.type === 'PONG') pongs.push(source);
    return;
  }
  if (namespace === ns.connection && message.type === 'CONNECT' && destination === platform)
    send(client, platform, source, ns.heartbeat, { type: 'PING' });
  heard.push({ namespace, type: message.type, destination, message, at: Date.now() });
  if (namespace === ns.connection) {
    if (destination === transport && message.type === 'CONNECT') connected.get(client).add(source);
    if (destination === transport && message.type === 'CLOSE') connected.get(client).delete(source);
    return;
  }
  if (namespace === ns.receiver && destination === platform) {
    const reply = (answer) => send(client, platform, source, ns.receiver, answer);
    switch (message.type) {
      case 'GET_STATUS':
        return reply(receiverStatus(requestId));
      case 'GET_APP_AVAILABILITY':
        return reply({ type: 'GET_APP_AVAILABILITY', responseType: 'GET_APP_AVAILABILITY', requestId,
                       availability: Object.fromEntries((message.appId || []).map((id) => [id, 'APP_AVAILABLE'])) });
      case 'LAUNCH':
        application = { appId: message.appId, sessionId: `interop-session-${Date.now()}` };
        media = null;
        reply(receiverStatus(requestId));
        return broadcast(ns.receiver, receiverStatus(0));
      case 'STOP':
        for (const [other, senders] of connected)
          for (const sender of senders) send(other, transport, sender, ns.connection, { type: 'CLOSE' });
        for (const senders of connected.values()) senders.clear();
        application = null;
        media = null;
        reply(receiverStatus(requestId));
        return broadcast(ns.receiver, receiverStatus(0));
      case 'SET_VOLUME':
        Object.assign(volume, message.volume || {});
        reply(receiverStatus(requestId));
        return broadcast(ns.receiver, receiverStatus(0));
      default:
        return reply({ type: 'INVALID_REQUEST', requestId, reason: 'INVALID_COMMAND' });
    }
  }
  if (namespace === ns.media && destination === transport && application) {
    const reply = (answer) => send(client, transport, source, ns.media, answer);
    if (!connected.get(client).has(source))
      return; // a sender that did not connect to the application is not heard
    if (message.type === 'GET_STATUS') return reply(mediaStatus(requestId));
    if (message.type === 'LOAD') {
      media = {
        mediaSessionId: (media ? media.mediaSessionId : 0) + 1,
        playerState: message.autoplay === false ? 'PAUSED' : 'PLAYING',
        currentTime: message.currentTime || 0, playbackRate: 1, supportedMediaCommands: 15,
        volume: { level: 1, muted: false }, media: message.media,
      };
    } else if (!media || message.mediaSessionId !== media.mediaSessionId) {
      return reply({ type: 'INVALID_REQUEST', requestId, reason: 'INVALID_MEDIA_SESSION_ID' });
    } else if (message.type === 'PAUSE') {
      media.playerState = 'PAUSED';
    } else if (message.type === 'PLAY') {
      media.playerState = 'PLAYING';
    } else if (message.type === 'SEEK') {
      if (typeof message.currentTime === 'number') media.currentTime = message.currentTime;
      if (message.resumeState === 'PLAYBACK_START') media.playerState = 'PLAYING';
      if (message.resumeState === 'PLAYBACK_PAUSE') media.playerState = 'PAUSED';
    } else if (message.type === 'STOP') {
      media.playerState = 'IDLE';
      media.idleReason = 'CANCELLED';
    } else if (message.type === 'SET_VOLUME') {
      Object.assign(media.volume, message.volume || {});
    } else if (message.type === 'EDIT_TRACKS_INFO') {
      media.activeTrackIds = message.activeTrackIds || [];
    } else {
      return reply({ type: 'INVALID_REQUEST', requestId, reason: 'INVALID_COMMAND' });
    }
    reply(mediaStatus(requestId));
    broadcast(ns.media, mediaStatus(0));
  }
});

function types(namespace) {
  return heard.filter((m) => m.namespace === namespace).map((m) => m.type);
}

/// `wanted` appear in `list` in this order (others may stand between them).
function inOrder(list, wanted) {
  let at = 0;
  for (const item of list) if (item === wanted[at]) ++at;
  return at === wanted.length;
}

async function main() {
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.server.address();
  log(`independent receiver listening on 127.0.0.1:${port}`);

  const demo = start('demo', demoPath, ['--cast', `127.0.0.1:${port}`, ...demoArgs]);
  const { code, signal } = await demo.exited;
  log(`receiver heard: ${heard.map((m) => `${m.namespace.split('.').pop()}/${m.type}`).join(' ')}`);
  check(code === 0, `the demo's round trip completes (exit code ${code}, signal ${signal})`);

  check(types(ns.connection).includes('CONNECT'), 'the sender connects to the platform');
  check(pongs.length > 0, 'the sender answers the receiver\'s PING');
  log(`the load: ${JSON.stringify(heard.find((m) => m.type === 'LOAD').message)}`);
  check(heard.some((m) => m.namespace === ns.connection && m.type === 'CONNECT' &&
                          m.destination === transport),
        'the sender connects to the application\'s transport');
  check(inOrder(types(ns.receiver), ['LAUNCH']), 'the sender launches the application');
  const load = heard.find((m) => m.namespace === ns.media && m.type === 'LOAD');
  check(load && load.message.media && /^https?:\/\//.test(load.message.media.contentId),
        'the sender loads the stream by its address');
  check(Number.isInteger(load.message.requestId) && load.message.requestId > 0,
        'the load carries a request id');
  check(inOrder(types(ns.media), ['LOAD', 'PAUSE', 'SEEK']), 'then pauses and seeks');
  const seek = heard.find((m) => m.namespace === ns.media && m.type === 'SEEK');
  check(typeof seek.message.currentTime === 'number' && seek.message.currentTime >= 5,
        `the seek asks for a position 5 s on (${seek.message.currentTime} s)`);
  const closes = heard.filter((m) => m.namespace === ns.connection && m.type === 'CLOSE')
                     .map((m) => m.destination);
  check(closes.includes(transport) && closes.includes(platform),
        'handing back closes the connections to the application and the platform');
  server.close();
  process.exit(0);
}

main().catch(fail);
