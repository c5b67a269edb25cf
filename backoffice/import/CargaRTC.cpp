/*
 * Copies the IBS/CBS tax catalogue of the back office into the terminal's database as one batch of
 * classes, rules and monophase parameters. CarregarRTCRetaguarda reads the three remote tables
 * whole, checks in memory how they refer to each other, and gathers them in a TLoteRTC.
 * LerLoteAtivo builds the same structure from the active local batch, so that Identicos can
 * compare both as text keys and end the load early. Otherwise the batch is written inactive and
 * switched on last. Nothing here commits: the caller's transaction decides whether the batch
 * stays.
 */
#include "backoffice/import/CargaRTC.h"

#include <QHash>
#include <QStringList>
#include <QUuid>
#include <vector>

#include "foundation/core/Excecao.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::IntegracaoRetaguarda {

using BancoDados::TRegistro;
using BancoDados::TResultado;
using BancoDados::TTransacao;
using BancoDados::TValor;

namespace {

// These names serve both to read the rows and to build the insert, so one order ties each value to
// its column. ValoresClasse relies on CCLASSTRIB and CST_IBSCBS being positions 0 and 1.
const QStringList ColunasClasse = {"CCLASSTRIB", "CST_IBSCBS", "DESCRICAO", "TIPO_ALIQUOTA",
                                   "P_RED_IBS",  "P_RED_CBS",  "IND_NFE",   "IND_NFCE"};
// The 25 copied columns of a rule, back-office names; locally the two dates
// are INICIO_VIGENCIA and FIM_VIGENCIA.
const QStringList ColunasRegra = {
    "CCLASSTRIB",      "CST_IBSCBS",       "DT_INI_VIGENCIA", "DT_FIM_VIGENCIA", "DESCRICAO",
    "ALIQ_IBSUF",      "ALIQ_IBSMUN",      "ALIQ_CBS",        "ALIQ_IS",         "P_RED_IBSUF",
    "P_RED_IBSMUN",    "P_RED_CBS",        "P_DIF_IBSUF",     "P_DIF_IBSMUN",    "P_DIF_CBS",
    "P_DEVTRIB_IBSUF", "P_DEVTRIB_IBSMUN", "P_DEVTRIB_CBS",   "P_CREDPRES_IBS",  "P_CREDPRES_CBS",
    "IND_MONOFASICO",  "CBS_PENDENTE",     "CST_IS",          "CCLASSTRIB_IS",   "CCREDPRES"};

// Reading the active batch and writing a new one both go through this mapping, so a position in a
// rule's vector means the same field on either side.
QString ColunaLocalRegra(const QString& c) {
    if (c == QLatin1String("DT_INI_VIGENCIA")) return QStringLiteral("INICIO_VIGENCIA");
    if (c == QLatin1String("DT_FIM_VIGENCIA")) return QStringLiteral("FIM_VIGENCIA");
    return c;
}

// A value as compared: two missing values are equal; numbers by value.
QString Chave(const TValor& v) {
    // A control character stands for a missing value, so null and empty text give different keys.
    if (v.Nulo()) return QStringLiteral("\x01");
    switch (v.Tipo()) {
    case BancoDados::TTipoValor::Inteiro32:
    case BancoDados::TTipoValor::Inteiro64:
    case BancoDados::TTipoValor::Moeda:
    case BancoDados::TTipoValor::Decimal:
    // Seventeen significant digits are enough to tell two different doubles apart. An integer 5
    // and a decimal 5.00 both become "5", so a different column type in the two databases does not
    // make a row look changed.
    case BancoDados::TTipoValor::Real: return QString::number(v.ComoReal(), 'g', 17);
    case BancoDados::TTipoValor::DataHora: return v.ComoDataHora().toString(Qt::ISODateWithMs);
    default: return v.ComoTexto();
    }
}

TValor Texto(const TRegistro& r, const char* c) { return r.Texto(c); }
TValor Moeda(const TRegistro& r, const char* c) { return r.Moeda(c); }

struct TLoteRTC {
    std::vector<std::vector<TValor>> Classes, Regras; // in the column orders above
    struct TMono {
        // A position and not a database ID: a new batch has no IDs until its rules are inserted,
        // so the link is kept by index and resolved at that point.
        int Regra = 0; // index into Regras
        TValor CodAnp, Unidade, AdremIBS, AdremCBS;
    };
    std::vector<TMono> Monos;
};

std::vector<TValor> ValoresClasse(const TRegistro& r) {
    std::vector<TValor> v;
    for (const QString& c : ColunasClasse)
        v.push_back(r.Valor(c));
    v[0] = Texto(r, "CCLASSTRIB");
    v[1] = Texto(r, "CST_IBSCBS");
    return v;
}

std::vector<TValor> ValoresRegra(const TRegistro& r, bool local) {
    std::vector<TValor> v;
    for (const QString& c : ColunasRegra)
        v.push_back(r.Valor(local ? ColunaLocalRegra(c) : c));
    // The fixed positions follow ColunasRegra: 0 and 1 are the codes, 5 to 7 the three rates, read
    // as currency. A column inserted before them there would shift these assignments onto other
    // fields, and would also move the start date out of position 2, where ChaveMono and the
    // monophase lookup expect it.
    v[0] = Texto(r, "CCLASSTRIB");
    v[1] = Texto(r, "CST_IBSCBS");
    v[5] = Moeda(r, "ALIQ_IBSUF");
    v[6] = Moeda(r, "ALIQ_IBSMUN");
    v[7] = Moeda(r, "ALIQ_CBS");
    return v;
}

QString ChaveLinha(const std::vector<TValor>& v) {
    QStringList partes;
    for (const TValor& x : v)
        partes << Chave(x);
    // The separator keeps neighbouring fields apart: without it "ab", "c" and "a", "bc" would join
    // to the same text.
    return partes.join(QChar(0x02));
}

QString ChaveMono(const TLoteRTC& lote, const TLoteRTC::TMono& m) {
    // The owning rule enters by its class and start date, since its index and ID can differ from
    // one batch to another.
    const auto& regra = lote.Regras[size_t(m.Regra)];
    return ChaveLinha({regra[0], regra[2], m.CodAnp, m.Unidade, m.AdremIBS, m.AdremCBS});
}

std::vector<TRegistro> Linhas(TTransacao& tx, const QString& sql, BancoDados::TListaParametros p = {}) {
    std::vector<TRegistro> linhas;
    TResultado r = tx.Consultar(sql, p);
    while (r.Proximo())
        linhas.push_back(r.Registro());
    return linhas;
}

TLoteRTC LerLoteAtivo(TTransacao& local, const QString& lote) {
    TLoteRTC a;
    for (const TRegistro& r :
         Linhas(local, QStringLiteral("select * from TB_PDV_RTC_CLASSE where ID_LOTE = :L"), {{"L", lote}}))
        a.Classes.push_back(ValoresClasse(r));
    QHash<QString, int> indice;
    for (const TRegistro& r :
         Linhas(local, QStringLiteral("select * from TB_PDV_RTC_REGRA where ID_LOTE = :L"), {{"L", lote}})) {
        // The size is taken before the push, so the ID maps to the position its rule is about to
        // occupy.
        indice.insert(r.Texto("ID"), int(a.Regras.size()));
        a.Regras.push_back(ValoresRegra(r, true));
    }
    for (const TRegistro& r :
         Linhas(local,
                QStringLiteral("select m.* from TB_PDV_RTC_MONO_REGRA m join TB_PDV_RTC_REGRA g on g.ID = m.ID_REGRA "
                               "where g.ID_LOTE = :L"),
                {{"L", lote}}))
        a.Monos.push_back({indice.value(r.Texto("ID_REGRA")), r.Valor("COD_ANP"), r.Valor("UNIDADE_TRIBUTAVEL"),
                           r.Valor("ADREM_IBS"), r.Valor("ADREM_CBS")});
    return a;
}

bool Contido(const std::vector<QString>& novos, const std::vector<QString>& ativos) {
    QSet<QString> a(ativos.begin(), ativos.end());
    for (const QString& n : novos)
        if (!a.contains(n)) return false;
    return true;
}

bool Identicos(const TLoteRTC& l, const TLoteRTC& a) {
    // After equal sizes, the keys of the new batch are looked up among the active ones. Row order
    // plays no part, as the queries ask for none.
    if (l.Classes.size() != a.Classes.size() || l.Regras.size() != a.Regras.size() || l.Monos.size() != a.Monos.size())
        return false;
    const auto chaves = [](const std::vector<std::vector<TValor>>& linhas) {
        std::vector<QString> c;
        for (const auto& v : linhas)
            c.push_back(ChaveLinha(v));
        return c;
    };
    if (!Contido(chaves(l.Classes), chaves(a.Classes)) || !Contido(chaves(l.Regras), chaves(a.Regras))) return false;
    std::vector<QString> ml, ma;
    for (const auto& m : l.Monos)
        ml.push_back(ChaveMono(l, m));
    for (const auto& m : a.Monos)
        ma.push_back(ChaveMono(a, m));
    return Contido(ml, ma);
}

} // namespace

QString NovoIdentificadorRTC() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

void CarregarRTCRetaguarda(TTransacao* local, TTransacao* retaguarda) {
    if (!local || !retaguarda || !local->Ativa() || !retaguarda->Ativa())
        throw EInvalidOpException(QStringLiteral("Carga RTC exige conexoes e transacao local ativa"));
    // The control row stays locked to the end of the load's transaction.
    if (!local->ConsultarRegistro(QStringLiteral("select VERSAO_BANCO from TB_CONTROLE with lock")))
        throw EInvalidOpException(QStringLiteral("Controle local indisponivel para a carga RTC"));

    // Everything is read and checked before the first local insert, so a refused catalogue leaves
    // the active batch as it was.
    const auto classes = Linhas(*retaguarda, QStringLiteral("select * from TB_RTC_CLASSIFICACAO"));
    const auto regras = Linhas(*retaguarda, QStringLiteral("select * from TB_RTC_REGRA"));
    const auto monos = Linhas(*retaguarda, QStringLiteral("select * from TB_RTC_MONO_REGRA"));
    if (classes.empty() || regras.empty())
        throw EInvalidOpException(QStringLiteral("Retaguarda sem catalogo ou regras RTC; ultima carga preservada"));

    TLoteRTC l;
    QHash<QString, int> contagemClasse;
    for (const TRegistro& r : classes) {
        l.Classes.push_back(ValoresClasse(r));
        ++contagemClasse[r.Texto("CCLASSTRIB") + QChar(0x02) + r.Texto("CST_IBSCBS")];
    }
    for (const TRegistro& r : regras) {
        // The count must be exactly 1: 0 means that the rule has no classification, 2 or more that
        // the code pair is ambiguous. value() gives 0 for a pair that was not counted.
        if (contagemClasse.value(r.Texto("CCLASSTRIB") + QChar(0x02) + r.Texto("CST_IBSCBS")) != 1)
            throw EInvalidOpException(QStringLiteral("Regra RTC sem classificacao correspondente: ") +
                                      r.Texto("CCLASSTRIB"));
        l.Regras.push_back(ValoresRegra(r, false));
    }
    for (const TRegistro& r : monos) {
        const QString classe = r.Texto("CCLASSTRIB");
        const QDate inicio = r.DataHora("DT_INI_VIGENCIA").date();
        int achada = -1;
        // The first rule with the same class and start day wins and ends the search. Only the date
        // part is compared, so a time of day in either column does not prevent the match.
        for (size_t i = 0; i < l.Regras.size() && achada < 0; ++i)
            if (l.Regras[i][0].ComoTexto() == classe && l.Regras[i][2].ComoDataHora().date() == inicio) achada = int(i);
        if (achada < 0)
            throw EInvalidOpException(QStringLiteral("Parametro monofasico RTC sem regra correspondente: ") + classe);
        l.Monos.push_back({achada, TValor(r.Inteiro("COD_ANP")), Texto(r, "UNIDADE_TRIBUTAVEL"), r.Valor("ADREM_IBS"),
                           r.Valor("ADREM_CBS")});
    }
    if (l.Classes.empty() || l.Regras.empty())
        throw EInvalidOpException(QStringLiteral("Carga RTC incompleta; ultima carga preservada"));

    const QString ativo = local
                              ->ConsultarValor(QStringLiteral(
                                  "select first 1 ID from TB_PDV_RTC_LOTE where ORIGEM = 'R' and ATIVO = 'S'"))
                              .ComoTexto();
    // The same data as the active batch: it stays, with its publication time.
    if (!ativo.isEmpty() && Identicos(l, LerLoteAtivo(*local, ativo))) return;

    const QString lote = NovoIdentificadorRTC();
    // The batch starts as 'N', so it does not count as active while its rows are being inserted.
    local->Executar(QStringLiteral("insert into TB_PDV_RTC_LOTE (ID, ORIGEM, ATIVO) values (:L, 'R', 'N')"),
                    {{"L", lote}});
    // The second join uses ", :" and the pattern supplies the first colon, which gives
    // ":CCLASSTRIB, :CST_IBSCBS" and so on: the parameters carry the column names.
    BancoDados::TComando insClasse =
        local->Preparar(QStringLiteral("insert into TB_PDV_RTC_CLASSE (ID_LOTE, %1) values (:ID_LOTE, :%2)")
                            .arg(ColunasClasse.join(QStringLiteral(", ")), ColunasClasse.join(QStringLiteral(", :"))));
    for (const auto& v : l.Classes) {
        insClasse.Definir(QStringLiteral("ID_LOTE"), lote);
        for (int i = 0; i < ColunasClasse.size(); ++i)
            insClasse.Definir(ColunasClasse[i], v[size_t(i)]);
        insClasse.Executar();
    }
    QStringList locais;
    for (const QString& c : ColunasRegra)
        locais << ColunaLocalRegra(c);
    BancoDados::TComando insRegra = local->Preparar(
        QStringLiteral("insert into TB_PDV_RTC_REGRA (ID, ID_LOTE, ORIGEM, %1) values (:ID, :ID_LOTE, 'R', :%2)")
            .arg(locais.join(QStringLiteral(", ")), locais.join(QStringLiteral(", :"))));
    std::vector<QString> ids;
    for (const auto& v : l.Regras) {
        // The IDs are kept in the order of l.Regras, so that a parameter's rule index finds its
        // ID_REGRA below.
        ids.push_back(NovoIdentificadorRTC());
        insRegra.Definir(QStringLiteral("ID"), ids.back());
        insRegra.Definir(QStringLiteral("ID_LOTE"), lote);
        for (int i = 0; i < locais.size(); ++i)
            insRegra.Definir(locais[i], v[size_t(i)]);
        insRegra.Executar();
    }
    BancoDados::TComando insMono = local->Preparar(QStringLiteral(
        "insert into TB_PDV_RTC_MONO_REGRA (ID_REGRA, COD_ANP, UNIDADE_TRIBUTAVEL, ADREM_IBS, ADREM_CBS) "
        "values (:R, :A, :U, :I, :C)"));
    for (const auto& m : l.Monos) {
        insMono.Definir(QStringLiteral("R"), ids[size_t(m.Regra)]);
        insMono.Definir(QStringLiteral("A"), m.CodAnp);
        insMono.Definir(QStringLiteral("U"), m.Unidade);
        insMono.Definir(QStringLiteral("I"), m.AdremIBS);
        insMono.Definir(QStringLiteral("C"), m.AdremCBS);
        insMono.Executar();
    }
    // The previous batch is retired first. The new one is still 'N' and is not hit by this update;
    // in the opposite order it would be switched off again.
    local->Executar(QStringLiteral("update TB_PDV_RTC_LOTE set ATIVO = 'N' where ORIGEM = 'R' and ATIVO = 'S'"));
    local->Executar(
        QStringLiteral("update TB_PDV_RTC_LOTE set ATIVO = 'S', PUBLICADO_EM = CURRENT_TIMESTAMP where ID = :L"),
        {{"L", lote}});
}

} // namespace Kestro::PDV::IntegracaoRetaguarda
