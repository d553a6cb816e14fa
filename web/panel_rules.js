// What the teacher's panel says, and when its button shows a dot: plain
// functions of what the page knows, so that they are tested under Node.
var OrbelinePanelRules = (function () {
  'use strict';
  var DAY_MS = 24 * 60 * 60 * 1000;
  // Rows kept in this browser alone for a week are worth a download.
  var REMIND_AFTER_MS = 7 * DAY_MS;

  function two(n) { return (n < 10 ? '0' : '') + n; }
  // "le 30/12/2026 à 21:50", in the browser's local time.
  function when(ms) {
    var d = new Date(ms);
    return 'le ' + two(d.getDate()) + '/' + two(d.getMonth() + 1) + '/' + d.getFullYear() +
        ' à ' + two(d.getHours()) + ':' + two(d.getMinutes());
  }

  function stateLine(on, count) {
    return (on ? 'Le carnet est activé. ' : 'Le carnet est désactivé. ') +
        count + (count > 1 ? ' lignes gardées.' : ' ligne gardée.');
  }

  // Why this page is not kept for use without the network, or '' when it
  // may be. page: { protocol, secureContext, serviceWorker (the browser
  // has one for this page) }.
  function offlineReason(page) {
    var start = 'Cette page n\u2019est pas gardée pour servir sans réseau\u00a0: ';
    if (page.protocol === 'file:')
      return start + 'elle est ouverte depuis un fichier, et un navigateur ne garde que les ' +
          'pages d\u2019un site en https (voir le guide).';
    if (page.protocol === 'http:' && !page.secureContext)
      return start + 'elle est servie en http, sans https, et le navigateur n\u2019installe ' +
          'alors pas ce qui la garderait (voir le guide).';
    if (!page.serviceWorker)
      return start + 'ce navigateur ne le permet pas ici (navigation privée, ou un réglage de ' +
          'l\u2019établissement).';
    return '';
  }

  // granted: true, false, or null when the browser cannot say.
  function persistLine(granted) {
    if (granted === true)
      return 'Ce navigateur a accepté de garder le carnet\u00a0: il ne l\u2019effacera pas ' +
          'pour faire de la place.';
    if (granted === false)
      return 'Ce navigateur n\u2019a pas promis de garder le carnet\u00a0: il peut l\u2019effacer ' +
          's\u2019il manque de place. Téléchargez-le souvent.';
    return 'Ce navigateur ne dit pas s\u2019il gardera le carnet\u00a0: téléchargez-le souvent.';
  }

  function savedLine(savedAt) {
    return savedAt ? 'Dernier téléchargement du carnet\u00a0: ' + when(savedAt) + '.'
                   : 'Le carnet n\u2019a pas encore été téléchargé depuis ce navigateur.';
  }

  // The button's dot: rows stored since the last download have waited a
  // week (unsavedSince: when the first of them was stored, or null).
  function reminderDue(unsavedSince, now) {
    return unsavedSince !== null && unsavedSince !== undefined &&
        now - unsavedSince >= REMIND_AFTER_MS;
  }
  function reminderLine(unsavedSince, now) {
    if (!reminderDue(unsavedSince, now)) return '';
    var days = Math.floor((now - unsavedSince) / DAY_MS);
    return 'Des lignes attendent depuis ' + days + ' jours dans ce seul navigateur\u00a0: ' +
        'téléchargez le carnet pour les garder aussi ailleurs.';
  }

  function importLine(result) {
    return result.added + ' ligne(s) ajoutée(s)' + (result.unreadable > 0
        ? ', ' + result.unreadable + ' ligne(s) illisible(s) laissée(s) de côté.' : '.');
  }

  // --- The report's period: the days it covers, from the browser's today.
  // A school period runs from the day classes resumed after the last
  // holidays that are over (or from the start of the school year) to
  // today; during holidays, it is the one that has just ended. The breaks
  // of metropolitan France: Toussaint, Noël and the summer are the same
  // everywhere, winter and spring depend on the school's zone (A, B, C).
  // Each break: the first day without class and the day classes resume.
  // 2027-2028: from the usual rule (the zones' turn and two weeks a break)
  // until the official calendar is known; an academy that moves its dates
  // shows in the report's heading, which gives the days counted.
  var SCHOOL_YEARS = [
    { start: '2026-09-01', breaks: [
      { name: 'de la Toussaint', from: '2026-10-17', back: '2026-11-02' },
      { name: 'de Noël', from: '2026-12-19', back: '2027-01-04' },
      { name: 'd\u2019hiver', zone: 'C', from: '2027-02-06', back: '2027-02-22' },
      { name: 'd\u2019hiver', zone: 'A', from: '2027-02-13', back: '2027-03-01' },
      { name: 'd\u2019hiver', zone: 'B', from: '2027-02-20', back: '2027-03-08' },
      { name: 'de printemps', zone: 'C', from: '2027-04-03', back: '2027-04-19' },
      { name: 'de printemps', zone: 'A', from: '2027-04-10', back: '2027-04-26' },
      { name: 'de printemps', zone: 'B', from: '2027-04-17', back: '2027-05-03' },
      { name: 'd\u2019été', from: '2027-07-03', back: '2027-09-01' }] },
    { start: '2027-09-01', breaks: [
      { name: 'de la Toussaint', from: '2027-10-23', back: '2027-11-08' },
      { name: 'de Noël', from: '2027-12-18', back: '2028-01-03' },
      { name: 'd\u2019hiver', zone: 'B', from: '2028-02-05', back: '2028-02-21' },
      { name: 'd\u2019hiver', zone: 'C', from: '2028-02-12', back: '2028-02-28' },
      { name: 'd\u2019hiver', zone: 'A', from: '2028-02-19', back: '2028-03-06' },
      { name: 'de printemps', zone: 'B', from: '2028-04-01', back: '2028-04-18' },
      { name: 'de printemps', zone: 'C', from: '2028-04-08', back: '2028-04-24' },
      { name: 'de printemps', zone: 'A', from: '2028-04-15', back: '2028-05-02' },
      { name: 'd\u2019été', from: '2028-07-01', back: '2028-09-01' }] },
  ];
  var ZONES = ['A', 'B', 'C'];
  var CHOICES = ['jour', 'semaine', 'periode', 'tout'];

  // "2026-12-30" of a time, in the browser's local time.
  function dayOf(ms) {
    var d = new Date(ms);
    return d.getFullYear() + '-' + two(d.getMonth() + 1) + '-' + two(d.getDate());
  }
  function frenchDay(day) { return day.slice(8, 10) + '/' + day.slice(5, 7) + '/' + day.slice(0, 4); }

  // The start of the school period holding `today` ("AAAA-MM-JJ") and what
  // it is: { from, after } (after: the holidays it follows, or '' for the
  // start of the year); null outside the calendar.
  function schoolPeriodStart(today, zone) {
    var first = SCHOOL_YEARS[0].start;
    var last = SCHOOL_YEARS[SCHOOL_YEARS.length - 1];
    if (today < first || today >= last.breaks[last.breaks.length - 1].back) return null;
    var best = { from: first, after: '' };
    SCHOOL_YEARS.forEach(function (year) {
      if (year.start <= today && year.start >= best.from) best = { from: year.start, after: '' };
      year.breaks.forEach(function (b) {
        if (b.zone && b.zone !== zone) return;
        if (b.back <= today && b.back >= best.from) best = { from: b.back, after: b.name };
      });
    });
    return best;
  }

  // The days of the report for the teacher's choice at `nowMs`:
  // { from, to } ('' open on that side) and a line that says how they were
  // found ('' when there is nothing to say). zone: 'A', 'B', 'C' or ''.
  function reportPeriod(choice, nowMs, zone) {
    var today = dayOf(nowMs);
    if (choice === 'jour') return { from: today, to: today, line: '' };
    if (choice === 'semaine') {
      var d = new Date(nowMs);
      var back = (d.getDay() + 6) % 7;  // days since Monday
      return { from: dayOf(new Date(d.getFullYear(), d.getMonth(), d.getDate() - back, 12).getTime()),
               to: today, line: '' };
    }
    if (choice !== 'periode') return { from: '', to: '', line: '' };
    var known = ZONES.indexOf(zone) >= 0 ? zone : '';
    var start = schoolPeriodStart(today, known);
    if (!start) {
      var d2 = new Date(nowMs);
      var year = d2.getMonth() >= 8 ? d2.getFullYear() : d2.getFullYear() - 1;
      var september = year + '-09-01';
      return { from: september, to: today,
               line: 'Le calendrier des vacances de cette page ne va pas jusqu\u2019à cette date\u00a0: ' +
                   'le bilan part du ' + frenchDay(september) + '.' };
    }
    var line = start.after
        ? 'Depuis la reprise après les vacances ' + start.after + ', le ' + frenchDay(start.from)
        : 'Depuis la rentrée, le ' + frenchDay(start.from);
    line += known ? ' (zone ' + known + ').'
        : '. Choisissez la zone de l\u2019école pour compter aussi les vacances d\u2019hiver ' +
          'et de printemps.';
    return { from: start.from, to: today, line: line };
  }

  return { when: when, stateLine: stateLine, offlineReason: offlineReason,
           persistLine: persistLine, savedLine: savedLine, reminderDue: reminderDue,
           reminderLine: reminderLine, importLine: importLine, REMIND_AFTER_MS: REMIND_AFTER_MS,
           reportPeriod: reportPeriod, ZONES: ZONES, CHOICES: CHOICES };
})();
if (typeof module === 'object' && module.exports) module.exports = OrbelinePanelRules;
