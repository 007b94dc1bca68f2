// The bookmark tools. Bookmarks and folders form one tree; a folder is named
// by its title, which is unique among folders (ignoring case), so an agent
// can file a bookmark "into Research" without looking up an id first. Each
// tool takes the call's arguments, already checked against its schema, and
// gives the answer: a Bookmark object is {"id", "type": "bookmark"|"folder",
// "title", "url" (bookmarks only), "folder" (the parent folder's title, "" at
// the top), "created" (ISO-8601, UTC)}; a failure is {"error": …}.
#pragma once

#include "app/store/store.h"

// {} → {"ok":true,"bookmarks":[…]}: depth first, each folder followed by
// what it holds, and folders before bookmarks at every level.
platform::JSON getBookmarks(Store& store, const platform::JSON& arguments);

// {title, url?, folder?}: a bookmark, or a folder when there is no url. A
// folder named that does not exist yet is made at the top.
// → {"ok":true,"bookmark":Bookmark}
platform::JSON createBookmark(Store& store, const platform::JSON& arguments);

// {id, title?, url?, folder?} → {"ok":true,"bookmark":Bookmark}
platform::JSON updateBookmark(Store& store, const platform::JSON& arguments);

// {id, folder}: "" is the top; a folder cannot go into itself or a folder
// inside it. → {"ok":true,"bookmark":Bookmark}
platform::JSON moveBookmark(Store& store, const platform::JSON& arguments);

// {id}: a folder goes with everything in it. → {"ok":true,"removed":COUNT}
platform::JSON removeBookmark(Store& store, const platform::JSON& arguments);

// {query}: every word must appear in the title, address, host or folder,
// ignoring case and accents; whole words and title matches rank first.
// → {"ok":true,"bookmarks":[…]}
platform::JSON searchBookmarks(Store& store, const platform::JSON& arguments);
