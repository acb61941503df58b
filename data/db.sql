-- The database that ships with Kestrova (db.mdb, SQLite 3): the schema and the exchange's
-- category list. The build turns this file into build/bin/db.mdb when that file is missing.
-- The first start of the program adds the table info (schema version "1.3").

-- The exchange's sections (subcat 0) and their subsections, in the order the settings
-- dialog lists them; the names are written exactly as the feeds write them.
CREATE TABLE category (
  id INTEGER PRIMARY KEY,
  cat INTEGER NOT NULL,
  subcat INTEGER NOT NULL,
  name TEXT NOT NULL
);

-- One row per project of the exchange. DateCreate is local time as 'yyyy-MM-dd HH:mm:ss',
-- so text order is time order. guid keeps the 255-character width of the original store.
-- DescriptionEdited is 1 once the user has changed the description: runs then keep it.
-- TitleSortKey is what the lists sort titles by: the title with its letter case folded in
-- every alphabet and 'ё' as 'е'. The program writes it with the title (and fills it at start
-- where another tool left it empty).
-- Unread is 1 from the moment a run stores the project until the user has seen it.
-- Favourite, AnsweredAt (when the user sent a response, local time as DateCreate) and Hidden
-- are the user's own marks; runs never change them.
CREATE TABLE projects (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  title TEXT,
  link TEXT,
  description TEXT,
  guid TEXT CHECK (length(guid) <= 255),
  DateCreate TEXT,
  Budget INTEGER,
  Cy TEXT,
  DescriptionEdited INTEGER NOT NULL DEFAULT 0,
  TitleSortKey TEXT,
  Unread INTEGER NOT NULL DEFAULT 1,
  Favourite INTEGER NOT NULL DEFAULT 0,
  AnsweredAt TEXT,
  Hidden INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX projects_guid ON projects (guid);
CREATE INDEX projects_date ON projects (DateCreate);
CREATE INDEX projects_unread ON projects (DateCreate) WHERE Unread <> 0;
CREATE INDEX projects_hidden ON projects (Hidden) WHERE Hidden <> 0;
CREATE INDEX projects_favourite ON projects (DateCreate) WHERE Favourite <> 0;
CREATE INDEX projects_title_key ON projects (TitleSortKey, DateCreate DESC, id DESC);
-- The market page's scan of a period: the dates with the budgets, so that it reads no row.
CREATE INDEX projects_date_budget ON projects (DateCreate, Budget, Cy);
-- Budgets in roubles, by the filter's rates, for the lists' budget orders: one index each way,
-- so that equal budgets list the newest first in both.
CREATE INDEX projects_budget_value ON projects (ifnull(Budget, 0) = 0 DESC, ifnull(Budget, 0) * CASE ifnull(Cy, '') WHEN '$' THEN 30 WHEN 'FM' THEN 30 WHEN 'Euro' THEN 40 ELSE 1 END, DateCreate DESC, id DESC);
CREATE INDEX projects_budget_value_desc ON projects (ifnull(Budget, 0) = 0, ifnull(Budget, 0) * CASE ifnull(Cy, '') WHEN '$' THEN 30 WHEN 'FM' THEN 30 WHEN 'Euro' THEN 40 ELSE 1 END DESC, DateCreate DESC, id DESC);

-- The full-text index of titles and descriptions that the lists' search asks, read from projects
-- itself. Its tokenizer 'kestrova' is Kestrova's own (letter case, 'ё' and accents folded, every
-- word reduced to its stem), registered by the program on each of its connections: another SQLite
-- tool reads and writes every other table, reads projects too, but fails on the index (a search,
-- or a write to projects, whose triggers keep the index in step with every write). The program's
-- function kestrova_search_deferred() lets a run index the projects it inserts in one statement
-- before it commits, instead of one by one.
CREATE VIRTUAL TABLE projects_search USING fts5(title, description, content='projects', content_rowid='id', tokenize='kestrova', detail=none, columnsize=0, prefix='1 2');
CREATE TRIGGER projects_search_insert AFTER INSERT ON projects WHEN kestrova_search_deferred() IS NULL BEGIN INSERT INTO projects_search (rowid, title, description) VALUES (new.id, new.title, new.description); END;
CREATE TRIGGER projects_search_delete AFTER DELETE ON projects WHEN kestrova_search_deferred() IS NULL OR old.id <= kestrova_search_deferred() BEGIN INSERT INTO projects_search (projects_search, rowid, title, description) VALUES ('delete', old.id, old.title, old.description); END;
CREATE TRIGGER projects_search_update AFTER UPDATE OF title, description ON projects WHEN (old.title IS NOT new.title OR old.description IS NOT new.description) AND (kestrova_search_deferred() IS NULL OR old.id <= kestrova_search_deferred()) BEGIN INSERT INTO projects_search (projects_search, rowid, title, description) VALUES ('delete', old.id, old.title, old.description); INSERT INTO projects_search (rowid, title, description) VALUES (new.id, new.title, new.description); END;

-- Links of a project to a section or a subsection.
CREATE TABLE project_cat (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  project INTEGER NOT NULL,
  category INTEGER NOT NULL
);
CREATE INDEX project_cat_pair ON project_cat (project, category);

-- The user's subscriptions; every row has its own key so it can be removed alone.
CREATE TABLE setCat (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  cat INTEGER NOT NULL,
  subcat INTEGER NOT NULL,
  name TEXT
);

-- How each subscription's feed fared, by (cat, subcat): the last read and the last error
-- (moments in UTC, ISO 8601), the failed runs in a row, the validators of the last full answer
-- (ETag, LastModified) with what they were earned with (ReadWith), and the moment before which
-- the exchange asked not to be asked again (RetryAfter).
CREATE TABLE feed_health (
  cat INTEGER NOT NULL,
  subcat INTEGER NOT NULL,
  LastSuccess TEXT,
  LastError TEXT NOT NULL DEFAULT '',
  FailedRuns INTEGER NOT NULL DEFAULT 0,
  ETag TEXT NOT NULL DEFAULT '',
  LastModified TEXT NOT NULL DEFAULT '',
  ReadWith TEXT NOT NULL DEFAULT '',
  RetryAfter TEXT,
  PRIMARY KEY (cat, subcat)
);

INSERT INTO category (id, cat, subcat, name) VALUES
  (1, 1, 0, 'Разработка сайтов'),
  (2, 1, 1, 'Веб-программирование'),
  (3, 1, 2, 'Сайт «под ключ»'),
  (4, 1, 3, 'Верстка'),
  (5, 1, 4, 'Интернет-магазины'),
  (6, 1, 5, 'Доработка сайтов'),
  (7, 1, 6, 'Проектирование'),
  (8, 1, 7, 'Юзабилити-анализ'),
  (9, 1, 8, 'Контент-менеджер'),
  (10, 1, 9, 'QA (тестирование)'),
  (11, 1, 10, 'Flash/Flex'),
  (12, 1, 11, 'Wap/PDA-сайты'),
  (13, 1, 12, 'Администрирование сайтов'),
  (14, 2, 0, 'Программирование'),
  (15, 2, 13, 'Прикладное программирование'),
  (16, 2, 14, 'Базы данных'),
  (17, 2, 15, 'Системное программирование'),
  (18, 2, 16, 'Разработка игр'),
  (19, 2, 17, 'Программирование для сотовых телефонов и КПК'),
  (20, 2, 18, 'Встраиваемые системы'),
  (21, 2, 19, 'Защита информации'),
  (22, 2, 20, '1С-программирование'),
  (23, 2, 21, 'Разработка CRM и ERP'),
  (24, 2, 22, 'Парсинг данных'),
  (25, 2, 23, 'Макросы для игр'),
  (26, 2, 24, 'Интерактивные приложения'),
  (27, 2, 25, 'Плагины/Сценарии/Утилиты'),
  (28, 2, 26, 'QA (тестирование)'),
  (29, 3, 0, 'Дизайн'),
  (30, 3, 27, 'Логотипы'),
  (31, 3, 28, 'Фирменный стиль'),
  (32, 3, 29, 'Дизайн сайтов'),
  (33, 3, 30, 'Баннеры'),
  (34, 3, 31, 'Иконки'),
  (35, 3, 32, 'Интерфейсы'),
  (36, 3, 33, 'Полиграфический дизайн'),
  (37, 3, 34, 'Векторная графика'),
  (38, 3, 35, 'Дизайн упаковки'),
  (39, 3, 36, 'Наружная реклама'),
  (40, 3, 37, 'Презентации'),
  (41, 3, 38, 'Инфографика'),
  (42, 3, 39, 'Дизайн интерьеров'),
  (43, 3, 40, 'Промышленный дизайн'),
  (44, 3, 41, 'Разработка шрифтов'),
  (45, 4, 0, 'Тексты'),
  (46, 4, 42, 'Копирайтинг'),
  (47, 4, 43, 'Рерайтинг'),
  (48, 4, 44, 'Статьи'),
  (49, 4, 45, 'Новости/Пресс-релизы'),
  (50, 4, 46, 'Тексты на иностранных языках'),
  (51, 4, 47, 'Редактирование/Корректура'),
  (52, 4, 48, 'Рефераты/Курсовые/Дипломы'),
  (53, 4, 49, 'Сценарии'),
  (54, 4, 50, 'Стихи/Поэмы/Эссе'),
  (55, 4, 51, 'Слоганы/Нейминг'),
  (56, 4, 52, 'Постинг'),
  (57, 4, 53, 'Резюме'),
  (58, 5, 0, 'Переводы'),
  (59, 5, 54, 'Технический перевод'),
  (60, 5, 55, 'Художественный перевод'),
  (61, 5, 56, 'Юридический перевод'),
  (62, 5, 57, 'Перевод текстов общей тематики'),
  (63, 5, 58, 'Локализация ПО, сайтов и игр'),
  (64, 5, 59, 'Устный перевод'),
  (65, 5, 60, 'Редактирование переводов'),
  (66, 6, 0, 'Реклама и Маркетинг'),
  (67, 6, 61, 'Контекстная реклама'),
  (68, 6, 62, 'Рекламные концепции'),
  (69, 6, 63, 'Исследования рынка и опросы'),
  (70, 6, 64, 'Маркетинговый анализ'),
  (71, 6, 65, 'Бизнес-планы'),
  (72, 6, 66, 'Организация мероприятий'),
  (73, 6, 67, 'PR-менеджмент'),
  (74, 6, 68, 'Продажи и генерация лидов'),
  (75, 6, 69, 'Email-маркетинг'),
  (76, 6, 70, 'Медиапланирование'),
  (77, 7, 0, 'Оптимизация (SEO)'),
  (78, 7, 71, 'Поисковые системы'),
  (79, 7, 72, 'Продвижение в социальных сетях (SMM)'),
  (80, 7, 73, 'Оптимизация для социальных сетей (SMO)'),
  (81, 7, 74, 'Контент'),
  (82, 7, 75, 'Семантическое ядро'),
  (83, 7, 76, 'Аудит сайтов'),
  (84, 7, 77, 'Продажа ссылок'),
  (85, 8, 0, 'Разработка мобильных приложений'),
  (86, 8, 78, 'Google Android'),
  (87, 8, 79, 'iOS'),
  (88, 8, 80, 'Windows Phone'),
  (89, 8, 81, 'Дизайн мобильных приложений'),
  (90, 8, 82, 'Прототипирование'),
  (91, 8, 83, 'Кроссплатформенная разработка'),
  (92, 9, 0, 'Аудио/Видео'),
  (93, 9, 84, 'Музыка'),
  (94, 9, 85, 'Озвучивание'),
  (95, 9, 86, 'Видеомонтаж'),
  (96, 9, 87, 'Видеосъемка'),
  (97, 9, 88, 'Аудиомонтаж'),
  (98, 9, 89, 'Видеоинфографика'),
  (99, 9, 90, 'Видеодизайн'),
  (100, 9, 91, 'Создание субтитров'),
  (101, 9, 92, 'Режиссура'),
  (102, 9, 93, 'Кастинг'),
  (103, 10, 0, 'Инжиниринг'),
  (104, 10, 94, 'Чертежи/Схемы'),
  (105, 10, 95, 'Машиностроение'),
  (106, 10, 96, 'Конструкции'),
  (107, 10, 97, 'Электрика'),
  (108, 10, 98, 'Слаботочные сети/Автоматизация'),
  (109, 10, 99, 'Водоснабжение/Канализация'),
  (110, 10, 100, 'Отопление/Вентиляция'),
  (111, 10, 101, 'Газоснабжение'),
  (112, 10, 102, 'Технология'),
  (113, 10, 103, 'Сметы'),
  (114, 11, 0, 'Фотография'),
  (115, 11, 104, 'Художественная/Арт'),
  (116, 11, 105, 'Мероприятия/Репортажи'),
  (117, 11, 106, 'Свадебная фотосъемка'),
  (118, 11, 107, 'Рекламная/Постановочная'),
  (119, 11, 108, 'Модели'),
  (120, 11, 109, 'Промышленная фотосъемка'),
  (121, 11, 110, 'Интерьеры/Экстерьеры'),
  (122, 11, 111, 'Ретуширование/Коллажи'),
  (123, 12, 0, 'Менеджмент'),
  (124, 12, 112, 'Менеджер проектов'),
  (125, 12, 113, 'Менеджер по продажам'),
  (126, 12, 114, 'Менеджер по персоналу'),
  (127, 12, 115, 'Управление репутацией онлайн'),
  (128, 12, 116, 'Арт-директор'),
  (129, 12, 117, 'Управление клиентами'),
  (130, 13, 0, 'Архитектура/Интерьер'),
  (131, 13, 118, 'Архитектура'),
  (132, 13, 119, 'Интерьеры'),
  (133, 13, 120, 'Ландшафтный дизайн/Генплан'),
  (134, 13, 121, 'Визуализация/3D'),
  (135, 13, 122, 'Макетирование'),
  (136, 14, 0, '3D Графика'),
  (137, 14, 123, '3D моделирование'),
  (138, 14, 124, '3D анимация'),
  (139, 14, 125, 'Персонажи'),
  (140, 14, 126, 'Интерьеры'),
  (141, 14, 127, 'Экстерьеры'),
  (142, 14, 128, 'Предметная визуализация'),
  (143, 15, 0, 'Арт'),
  (144, 15, 129, 'Рисунки и иллюстрации'),
  (145, 15, 130, 'Живопись'),
  (146, 15, 131, 'Комиксы'),
  (147, 15, 132, '2D анимация'),
  (148, 15, 133, 'Пиксел-арт'),
  (149, 15, 134, 'Концепт-арт'),
  (150, 15, 135, 'Графика для игр'),
  (151, 16, 0, 'Консалтинг'),
  (152, 16, 136, 'Юридические услуги'),
  (153, 16, 137, 'Бухгалтерия'),
  (154, 16, 138, 'Финансовый консалтинг'),
  (155, 16, 139, 'Бизнес-консультирование'),
  (156, 16, 140, 'Кадровый консалтинг'),
  (157, 17, 0, 'Сети и информационные системы'),
  (158, 17, 141, 'Администрирование систем'),
  (159, 17, 142, 'Сетевое администрирование'),
  (160, 17, 143, 'ERP и CRM интеграции'),
  (161, 17, 144, 'Техническая поддержка'),
  (162, 18, 0, 'Полиграфия'),
  (163, 18, 145, 'Верстка полиграфии'),
  (164, 18, 146, 'Календари'),
  (165, 18, 147, 'Буклеты'),
  (166, 18, 148, 'Визитки'),
  (167, 18, 149, 'Плакаты'),
  (168, 18, 150, 'Книги'),
  (169, 19, 0, 'Обучение и консультации'),
  (170, 19, 151, 'Репетиторы/Преподаватели'),
  (171, 19, 152, 'Иностранные языки'),
  (172, 19, 153, 'Программирование'),
  (173, 19, 154, 'Психолог'),
  (174, 20, 0, 'Аутсорсинг и консалтинг'),
  (175, 20, 155, 'Ввод и обработка данных'),
  (176, 20, 156, 'Обработка писем'),
  (177, 20, 157, 'Обработка заказов'),
  (178, 20, 158, 'Обслуживание клиентов и поддержка'),
  (179, 20, 159, 'Продажи по телефону');
