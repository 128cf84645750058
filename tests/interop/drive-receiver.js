'use strict';
// An independent cast client drives zelplayer-receiver through launch, load, pause, play, seek,
// volume and stop. A second independent client joins the same application and must hear every
// change as a broadcast status: such clients raise status events for broadcasts alone.
//
// usage: node drive-receiver.js ZELPLAYER_RECEIVER
const { log, fail, bound, check, start, eventually, call, requirePackage } = require('./lib/peers');

const { Client, DefaultMediaReceiver } = requirePackage('castv2-client');

const receiverPath = process.argv[2];
if (!receiverPath) fail(new Error('usage: node drive-receiver.js ZELPLAYER_RECEIVER'));
bound(60);

async function connect(port, name) {
  const client = new Client();
  client.on('error', (error) => fail(new Error(`${name}: ${error.message}`)));
  await new Promise((resolve) => client.connect({ host: '127.0.0.1', port }, resolve));
  log(`${name} connected`);
  return client;
}

async function main() {
  const receiver = start('receiver', receiverPath, ['--port', '0', '--scripted', '--seconds', '55']);
  const [, port] = await receiver.line(/listening on 127\.0\.0\.1:(\d+)/, 20);

  // The observer is connected before anything happens, so it hears every broadcast.
  const observer = await connect(Number(port), 'observer');
  const observerReceiverStatuses = [];
  observer.on('status', (status) => observerReceiverStatuses.push(status));
  const driver = await connect(Number(port), 'driver');
  const driverMediaStatuses = [];

  const availability = await call(driver, 'getAppAvailability', DefaultMediaReceiver.APP_ID);
  check(availability[DefaultMediaReceiver.APP_ID] === true, 'the application is available');

  const app = await call(driver, 'launch', DefaultMediaReceiver);
  app.on('status', (status) => driverMediaStatuses.push(status));
  check(app.session && app.session.appId === DefaultMediaReceiver.APP_ID && app.session.transportId,
        'the launch answer names the running application and its transport');
  await eventually(observerReceiverStatuses,
                   (s) => (s.applications || []).some((a) => a.sessionId === app.session.sessionId),
                   'the observer hears the launch in a receiver status broadcast');

  const sessions = await call(observer, 'getSessions');
  const joined = await call(observer, 'join', sessions[0], DefaultMediaReceiver);
  const observed = [];
  joined.on('status', (status) => observed.push(status));
  const observerCloses = [];
  joined.on('close', () => observerCloses.push('closed'));
  // The answer comes on the same connection after the CONNECT: the observer is connected to
  // the application before the driver loads anything.
  check((await call(joined, 'getStatus')) === undefined, 'no media before the load');

  const media = {
    contentId: 'http://127.0.0.1:9/interop/clip.m3u8',
    contentType: 'application/x-mpegURL',
    streamType: 'BUFFERED',
    duration: 20,
    metadata: { metadataType: 0, title: 'Interop clip' },
  };
  const loaded = await call(app, 'load', media, { autoplay: true, currentTime: 2 });
  const session = loaded.mediaSessionId;
  check(session > 0 && loaded.playerState === 'PLAYING' && loaded.currentTime === 2,
        'the load answer: a media session, playing from 2 s');
  check(loaded.media && loaded.media.contentId === media.contentId && loaded.media.duration === 20,
        'the load answer carries the media and its duration');
  await eventually(observed, (s) => s.mediaSessionId === session && s.playerState === 'PLAYING',
                   'the observer hears the load');
  // The client takes its media session from the broadcast, not from the answer.
  await eventually(driverMediaStatuses, (s) => s.mediaSessionId === session,
                   'the driver hears its load as a status event');

  const paused = await call(app, 'pause');
  check(paused.playerState === 'PAUSED' && paused.mediaSessionId === session, 'pause answered PAUSED');
  await eventually(observed, (s) => s.playerState === 'PAUSED', 'the observer hears the pause');

  const played = await call(app, 'play');
  check(played.playerState === 'PLAYING', 'play answered PLAYING');
  const pausedAt = observed.findIndex((s) => s.playerState === 'PAUSED');
  await eventually(observed, (s, i) => i > pausedAt && s.playerState === 'PLAYING',
                   'the observer hears the play');

  const sought = await call(app, 'seek', 12.5);
  check(sought.currentTime === 12.5 && sought.playerState === 'PLAYING', 'seek answered 12.5 s');
  await eventually(observed, (s) => s.currentTime === 12.5, 'the observer hears the seek');

  const volume = await call(driver, 'setVolume', { level: 0.25 });
  check(volume.level === 0.25, 'the volume answer has the new level');
  await eventually(observerReceiverStatuses, (s) => s.volume && s.volume.level === 0.25,
                   'the observer hears the volume change');
  const muted = await call(driver, 'setVolume', { muted: true });
  check(muted.muted === true && muted.level === 0.25, 'muting keeps the level');

  const stopped = await call(app, 'stop');
  check(stopped.playerState === 'IDLE' && stopped.idleReason === 'CANCELLED',
        'stop answered IDLE (CANCELLED)');
  await eventually(observed, (s) => s.playerState === 'IDLE' && s.idleReason === 'CANCELLED',
                   'the observer hears the stop');
  // Whatever the stop broadcast is on the observer's connection before this answer.
  const afterStop = await call(joined, 'getStatus');
  check(afterStop && afterStop.playerState === 'IDLE', 'asked again, the media is IDLE');
  check(observed.filter((s) => s.playerState === 'IDLE').length === 1,
        'the IDLE status is broadcast once');
  // The client learns the media session from broadcasts: without them it could not pause.
  await eventually(driverMediaStatuses, (s) => s.playerState === 'IDLE',
                   'the driver hears its own stop as a status event');
  const states = driverMediaStatuses.map((s) => s.playerState)
                     .filter((state, i, all) => i === 0 || all[i - 1] !== state);
  check(JSON.stringify(states) === JSON.stringify(['PLAYING', 'PAUSED', 'PLAYING', 'IDLE']),
        `the driver heard each of its changes: ${states.join(', ')}`);

  const applications = await call(driver, 'stop', app);
  check(applications.length === 0, 'stopping the application leaves none running');
  await eventually(observerReceiverStatuses, (s) => (s.applications || []).length === 0 &&
                   observerReceiverStatuses.indexOf(s) > 0,
                   'the observer hears that the application stopped');
  await eventually(observerCloses, Boolean,
                   'the observer\'s application connection is closed by the receiver');

  driver.close();
  observer.close();
  receiver.child.kill('SIGTERM');
  const { code, signal } = await receiver.exited;
  check(code === 0, `the receiver stops cleanly on SIGTERM (code ${code}, signal ${signal})`);
  log(`done: ${observed.length} media and ${observerReceiverStatuses.length} receiver broadcasts observed`);
  process.exit(0);
}

main().catch(fail);
