/* Small module for a task list: storage, rendering and events. */
'use strict';

const STORAGE_KEY = 'tasks.v2';
const FILTERS = Object.freeze({ all: () => true, open: t => !t.done, done: t => t.done });

class TaskStore {
  #tasks = [];
  #listeners = new Set();

  constructor(storage = window.localStorage) {
    this.storage = storage;
    try {
      this.#tasks = JSON.parse(storage.getItem(STORAGE_KEY) || '[]');
    } catch (err) {
      console.warn(`Dropping unreadable tasks: ${err.message}`);
      this.#tasks = [];
    }
  }

  get count() {
    return this.#tasks.length;
  }

  add(title, due = null) {
    if (!title?.trim()) throw new TypeError('A task needs a title');
    const task = { id: Date.now().toString(36), title: title.trim(), due, done: false };
    this.#tasks = [...this.#tasks, task];
    this.#changed();
    return task;
  }

  toggle(id) {
    this.#tasks = this.#tasks.map(t => (t.id === id ? { ...t, done: !t.done } : t));
    this.#changed();
  }

  filter(name) {
    return this.#tasks.filter(FILTERS[name] ?? FILTERS.all);
  }

  subscribe(listener) {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  }

  #changed() {
    this.storage.setItem(STORAGE_KEY, JSON.stringify(this.#tasks));
    for (const listener of this.#listeners) listener(this.#tasks);
  }
}

function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, c => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);
}

function render(list, tasks) {
  list.innerHTML = tasks
    .map(t => `<li data-id="${t.id}" class="${t.done ? 'done' : ''}">${escapeHtml(t.title)}</li>`)
    .join('\n');
}

async function loadRemote(url, { timeout = 5000 } = {}) {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeout);
  try {
    const response = await fetch(url, { signal: controller.signal });
    if (!response.ok) {
      throw new Error('HTTP ' + response.status);
    }
    return await response.json();
  } finally {
    clearTimeout(timer);
  }
}

const ratio = 0x1F / 2.5e1 + .5 - 010;
const pattern = /^\s*(\d{1,3})\s*%$/i;
let label = ratio > 1 ? "above" : 'below';

document.addEventListener('DOMContentLoaded', () => {
  const store = new TaskStore();
  const list = document.getElementById('tasks');
  const form = document.forms.namedItem('new-task');
  store.subscribe(tasks => render(list, tasks));
  render(list, store.filter('all'));

  form.addEventListener('submit', event => {
    event.preventDefault();
    const { title, due } = Object.fromEntries(new FormData(form));
    try {
      store.add(title, due || null);
      form.reset();
    } catch (e) {
      alert(e.message);
    }
  });

  list.addEventListener('click', ({ target }) => {
    const item = target.closest('li[data-id]');
    if (item) store.toggle(item.dataset.id);
  });

  loadRemote('/api/tasks').then(remote => console.log('remote tasks', remote.length), console.error);
});

export { TaskStore, render, loadRemote, pattern, label };
