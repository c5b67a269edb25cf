/*
 * Reads the IBPT header, formats codes and documents for display, decides the day-turnover and
 * password questions, and converts secrets still stored in clear. The decisions return small
 * integer codes and take callbacks for what is costly to look up, so a lookup happens only when
 * the answer depends on it. Both conversions share one retry helper: they collect the clear values
 * first, then rewrite each one on condition that it still holds the value read.
 */
#include "foundation/startup/DadosTerminal.h"

#include <QThread>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/config/SegredosBanco.h"
#include "foundation/core/SenhaArmazenada.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/ErroBanco.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Infraestrutura {

// Clearing first means that a missing row or a database error leaves empty fields and not the
// previous header. The indexes below follow the column order of the select.
void TIBPTTabela::AtualizarDados(BancoDados::TConexao& conexao) {
    Clear();
    BancoDados::TTransacao tx = conexao.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    const auto r = tx.ConsultarRegistro(QStringLiteral(
        "select vigencia_inicio, vigencia_fim, chave, versao, fonte from tb_ibpt_tabela where id = 1"));
    tx.Confirmar();
    if (!r) return;
    VigenciaInicio = r->Data(0);
    VigenciaFim = r->Data(1);
    Chave = r->Texto(2);
    Versao = r->Texto(3);
    Fonte = r->Texto(4);
}

// Non-digits are dropped before the length is judged, so "2203.00.00" becomes 22030000 and then
// "22.03.00.0.0". A text with no digits gives eight blanks.
QString FormatarCodigoNCM(const QString& ncm) {
    QString d;
    for (const QChar c : ncm)
        if (c >= u'0' && c <= u'9') d += c;
    if (d.size() > 8) return d.left(8);
    if (d.size() == 8)
        return d.mid(0, 2) + u'.' + d.mid(2, 2) + u'.' + d.mid(4, 2) + u'.' + d.mid(6, 1) + u'.' + d.mid(7, 1);
    if (d.size() == 7) return d.mid(0, 2) + u'.' + d.mid(2, 2) + u'.' + d.mid(4, 2) + u'.' + d.mid(6, 1);
    return d.leftJustified(8, u' ');
}

// The mask splits at semicolons: part 0 is the pattern, part 2 the blank character ("_" when
// absent), and part 1 is not consulted. With "99\.999\-999;0;_" the value "01310100" gives
// "01.310-100", and the shorter "0131" gives "01.31_-___". Every placeholder letter takes any
// character, with no check of its kind, and characters beyond the last placeholder are dropped.
QString AplicarMascara(const QString& mascara, const QString& valor) {
    const QStringList partes = mascara.split(u';');
    const QString formato = partes.value(0);
    const QChar branco = partes.value(2).isEmpty() ? QChar(u'_') : partes.value(2).front();
    QString resultado;
    qsizetype i = 0;
    for (qsizetype k = 0; k < formato.size(); ++k) {
        const QChar c = formato[k];
        if (c == u'\\' && k + 1 < formato.size()) {
            resultado += formato[++k];
        } else if (c == u'9' || c == u'0' || c == u'#' || c == u'A' || c == u'a' || c == u'L' || c == u'l' ||
                   c == u'C' || c == u'c') {
            resultado += i < valor.size() ? valor[i++] : branco;
        } else {
            resultado += c;
        }
    }
    return resultado;
}

QString FormatarCEPExibicao(const QString& cep) {
    const QString t = cep.trimmed();
    return t.isEmpty() ? t : AplicarMascara(QStringLiteral("99\\.999\\-999;0;_"), t);
}

QString FormatarCPFCNPJExibicao(const QString& documento) {
    if (documento.size() == 11) return AplicarMascara(QStringLiteral("999\\.999\\.999\\-99;0;_"), documento);
    if (documento.size() == 14) return AplicarMascara(QStringLiteral("99\\.999\\.999\\/9999\\-99;0;_"), documento);
    return documento;
}

// With the day open and the movement on the 10th, today being the 10th gives 0, the 11th gives 2
// and the 9th gives 1. An open day without a date gives 1, because semData is tested before the
// last return.
int AvaliarViradaMovimento(bool diaAberto, const QDate& dataMovimento, const QDate& hoje) {
    // TDateTime zero (1899-12-30) or no date at all: the movement has no date.
    const bool semData = !dataMovimento.isValid() || dataMovimento <= QDate(1899, 12, 30);
    if (!diaAberto || (!semData && dataMovimento == hoje)) return 0;
    if (semData || dataMovimento > hoje) return 1;
    return 2;
}

int DecidirAvisoFechamento(const QString& aviso, const std::function<bool()>& fechamentoAutomatico,
                           const std::function<bool()>& vendaAberta) {
    if (aviso.isEmpty()) return 0;
    // The order matters: vendaAberta is not called once automatic closing has answered yes. A
    // callback that was not supplied counts as no.
    if ((fechamentoAutomatico && fechamentoAutomatico()) || (vendaAberta && vendaAberta())) return 2;
    return 1;
}

int ConferirSenhaUsuario(bool encontrado, const std::function<QString()>& lerSenha, const QString& senhaDigitada) {
    if (!encontrado) return 0;
    return Kestro::SenhaConfere(lerSenha(), senhaDigitada) ? 2 : 1;
}

namespace {

// One transaction; another terminal converting the same rows at the same
// time makes it try again (its commit then leaves nothing to do here).
template <typename F>
int ConverterEmTransacao(BancoDados::TConexao& conexao, F&& converter) {
    // Only a lock conflict is retried, for three attempts in all with 200 ms between them; other
    // errors leave at once. The failed transaction is destroyed before the handler runs, so each
    // attempt starts with a new one. The converter runs again from the beginning, so it must build
    // its lists anew, and its antesDeGravar callback can be called once per attempt.
    for (int tentativa = 1;; ++tentativa) {
        try {
            BancoDados::TTransacao tx = conexao.IniciarTransacao(BancoDados::TOpcoesTransacao::Padrao());
            const int convertidas = converter(tx);
            tx.Confirmar();
            return convertidas;
        } catch (const BancoDados::EBancoDados& e) {
            if (!e.ConflitoBloqueio() || tentativa >= 3) throw;
            QThread::msleep(200);
        }
    }
}

} // namespace

int ConverterSenhasEmClaro(BancoDados::TConexao& conexao, const std::function<void()>& antesDeGravar) {
    return ConverterEmTransacao(conexao, [&](BancoDados::TTransacao& tx) {
        std::vector<std::pair<int, std::optional<QString>>> emClaro;
        {
            // The explicit null test is needed because "not starting with" is unknown for NULL and
            // would skip those rows. The inner block ends the result's life before the updates to
            // the same table begin.
            BancoDados::TResultado r = tx.Consultar(
                QStringLiteral("select ID_USUARIO, SENHA from TB_USUARIO where SENHA is null or SENHA not starting "
                               "with '$argon2' order by ID_USUARIO"));
            while (r.Proximo())
                emClaro.emplace_back(int(r.Inteiro(0)), r.Nulo(1) ? std::nullopt : std::optional(r.Texto(1)));
        }
        // NULL and empty passwords leave nothing to hide in the file.
        if (antesDeGravar && std::any_of(emClaro.begin(), emClaro.end(),
                                         [](const auto& e) { return e.second && !e.second->isEmpty(); }))
            antesDeGravar();
        int convertidas = 0;
        for (const auto& [id, senha] : emClaro) {
            // Guarded by the value read: a row another writer changed meanwhile is left to it.
            const BancoDados::TValor antiga = senha ? BancoDados::TValor(*senha) : BancoDados::TValor();
            // "is not distinct from" lets a NULL password match the NULL that was read, where "="
            // would match nothing. A row changed in between adds 0 to the count.
            convertidas +=
                int(tx.Executar(QStringLiteral("update TB_USUARIO set SENHA = :NOVA where ID_USUARIO = :ID "
                                               "and SENHA is not distinct from :ANTIGA"),
                                {{QStringLiteral("NOVA"), Kestro::FormaArmazenadaSenha(senha.value_or(QString()))},
                                 {QStringLiteral("ID"), id},
                                 {QStringLiteral("ANTIGA"), antiga}}));
        }
        return convertidas;
    });
}

int ConverterSegredosEmClaro(BancoDados::TConexao& conexao, Configuracao::TSegredosBanco& segredos,
                             const std::function<void()>& antesDeGravar) {
    return ConverterEmTransacao(conexao, [&](BancoDados::TTransacao& tx) {
        const QStringList& colunas = Configuracao::TSegredosBanco::ColunasTerminal();
        QStringList nomes;
        for (const QString& c : colunas)
            nomes << BancoDados::IdentificadorSql(c);
        // One entry stands for one value, not one row: a row with two secrets in clear yields two
        // entries, two updates and 2 in the returned count.
        struct TEmClaro {
            BancoDados::TValor Id;
            QString Coluna, Valor;
        };
        std::vector<TEmClaro> emClaro;
        {
            BancoDados::TResultado r = tx.Consultar(QStringLiteral("select ID_CONFIGURACAO, %1 from TB_ECF_CONFIGURACAO "
                                                                   "order by ID_CONFIGURACAO")
                                                        .arg(nomes.join(QStringLiteral(", "))));
            // Column 0 is the row's key, so the secret named colunas[0] is read at index 1. Empty
            // and already protected values are passed over, which keeps a repeated run from
            // encrypting a value twice.
            while (r.Proximo())
                for (int i = 0; i < colunas.size(); ++i)
                    if (const QString v = r.Texto(i + 1); !v.isEmpty() && !Configuracao::TSegredosBanco::Protegido(v))
                        emClaro.push_back({r.Registro().Valor(0), colunas[i], v});
        }
        if (!emClaro.empty() && antesDeGravar) antesDeGravar();
        int convertidos = 0;
        // A column name cannot be a bound parameter, so it goes into the text through
        // IdentificadorSql, and the single arg fills both places of %1. Plain "=" is enough in the
        // guard because the values collected here are never empty.
        for (const TEmClaro& e : emClaro)
            convertidos += int(tx.Executar(QStringLiteral("update TB_ECF_CONFIGURACAO set %1 = :NOVO where "
                                                          "ID_CONFIGURACAO = :ID and %1 = :ANTIGO")
                                               .arg(BancoDados::IdentificadorSql(e.Coluna)),
                                           {{QStringLiteral("NOVO"), segredos.Proteger(e.Coluna, e.Valor)},
                                            {QStringLiteral("ID"), e.Id},
                                            {QStringLiteral("ANTIGO"), e.Valor}}));
        return convertidos;
    });
}

} // namespace Kestro::PDV::Infraestrutura
