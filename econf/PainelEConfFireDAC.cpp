/*
 * Backs the EConf panel: it lists the terminal's requests and re-verifies each one, and it sends,
 * queries and closes registrations and their cancellations. A listing runs in one read-only
 * snapshot, handing out pending rows first and then checking them in parts; it can run on its own
 * thread and connection, with rows crossing to the panel under a mutex. The send and query
 * operations load the request through the panel store, which refuses what is outside the
 * terminal's context, then use the attempt and query rows to decide whether to start, resume or
 * refuse.
 */
#include "econf/PainelEConfFireDAC.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "econf/EConfJSON.h"
#include "econf/EConfXMLKac.h"
#include "econf/MontadorEConf.h"
#include "econf/TransacaoEConf.h"
#include "econf/cancellation/CancelamentoEConfFireDAC.h"
#include "econf/cancellation/EnviarCancelamentoEConf.h"
#include "econf/cancellation/JournalCancelamentoEConf.h"
#include "econf/cancellation/RecuperacaoCancelamentoEConfFireDAC.h"
#include "econf/journal/ConsultaEConfFireDAC.h"
#include "econf/journal/EConfFireDAC.h"
#include "econf/journal/EnviarEConf.h"
#include "econf/journal/RecuperacaoEConfFireDAC.h"
#include "econf/journal/RecuperarEConf.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/Identificador.h"
#include "foundation/startup/DadosTerminal.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"

namespace Kestro::PDV::Fiscal {

using BancoDados::TTransacao;
using Infraestrutura::EDatabaseError;

namespace {

// The two types that prove a registration. They decide where a protocol is shown and whether a
// cancellation may start.
bool Registrado(TTipoRetornoEConf tipo) {
    return tipo == TTipoRetornoEConf::reRegistradoVinculado || tipo == TTipoRetornoEConf::reRegistradoSemVinculo;
}

// The single row's first column, empty when none.
QString Unico(TTransacao& tx, const QString& sql, const QString& id, const QString& varios) {
    BancoDados::TResultado r = tx.Consultar(sql, {{"I", id}});
    QString valor;
    int n = 0;
    while (r.Proximo()) {
        if (++n > 1) throw EDatabaseError(varios);
        valor = r.Registro().Texto(0);
    }
    return valor;
}

const char Ambiguo[] = "Mais de um registro para a mesma operacao EConf; exige analise";

std::shared_ptr<TValidadorPedidoEConf> Original() { return std::make_shared<TValidadorPedidoEConf>(); }
std::shared_ptr<TValidadorPedidoCancelamentoEConf> Validador() {
    return std::make_shared<TValidadorPedidoCancelamentoEConf>();
}

// Dado: one lookup in a read-only snapshot of its own.
QString Dado(BancoDados::TConexao* conexao, const QString& sql, const QString& id) {
    // Each call opens its own transaction, so two calls in a row may see different committed
    // states. Reads that must agree with each other belong in one transaction, as in Identificar.
    QString r;
    ExecutarTransacaoEConf(conexao, false, [&](TTransacao& tx) {
        r = Unico(tx, sql, id, QStringLiteral("Operacao EConf ambigua; exige analise"));
    });
    return r;
}

// The component is shared with the NFC-e emission: nothing of a send stays in it.
struct TDocumentosLimpos {
    TKacNFe* Componente;
    // Clears on entry, for what an emission may have left, and again in the destructor, which also
    // runs when a send throws. The pointer is borrowed, not owned.
    explicit TDocumentosLimpos(TKacNFe* c) : Componente(c) { Componente->NotasFiscais().Clear(); }
    ~TDocumentosLimpos() { Componente->NotasFiscais().Clear(); }
};

} // namespace

QString TextoResultadoEnvioEConf(const TRetornoEConf& retorno) {
    QString t;
    switch (retorno.Tipo) {
    case TTipoRetornoEConf::reRegistradoVinculado: t = QStringLiteral("Registro confirmado e vinculado."); break;
    case TTipoRetornoEConf::reRegistradoSemVinculo:
        t = QStringLiteral("Registro confirmado, ainda sem vinculo.");
        break;
    case TTipoRetornoEConf::reRejeitado:
        t = QStringLiteral("Evento rejeitado. Confira o motivo antes de regularizar.");
        break;
    case TTipoRetornoEConf::reDuplicidade:
        t = QStringLiteral("Duplicidade informada. Consulte o evento antes de prosseguir.");
        break;
    // Every type without a case lands here and is reported as uncertain, so a type added later is
    // not shown as a success.
    default: t = QStringLiteral("Resultado incerto. Consulte o evento antes de qualquer novo envio."); break;
    }
    if (!retorno.Mensagem.isEmpty()) t += u'\n' + retorno.Mensagem;
    if (Registrado(retorno.Tipo)) t += QStringLiteral("\nProtocolo: ") + retorno.Protocolo;
    return t;
}

TPainelEConfFireDAC::TPainelEConfFireDAC(std::shared_ptr<BancoDados::TConexao> conexao, TContextoOperacaoEConf contexto)
    : FConexao(std::move(conexao)), FContexto(std::move(contexto)) {
    // The member is tested, not the parameter, which the move has already emptied. EX is the NF-e
    // code for abroad, not a state that could issue an NFC-e, so it is refused by name.
    if (!FConexao) throw EArgumentNilException(QStringLiteral("Conexao"));
    FContexto.Validar();
    if (!CNPJValidoEConf(FContexto.CNPJ) || !UFValidaEConf(FContexto.UF) || FContexto.UF == u"EX")
        throw EArgumentException(QStringLiteral("CNPJ e UF do painel EConf devem ser validos"));
}

// Refuses a request of another CNPJ, environment or terminal, or whose key starts with another UF
// code. An ID that does not exist gives the same message. For SP the prefix is "35"; the padding
// keeps it at two digits, the width of the key's first field.
void TPainelEConfFireDAC::ConferirEscopoPedido(TTransacao& tx, const QString& id) {
    if (!tx.ConsultarRegistro(QStringLiteral("select ID from TB_PDV_ECONF_PEDIDO where ID = :I and CNPJ = :C and "
                                             "AMBIENTE = :A and TERMINAL = :T and CHAVE starting with :U"),
                              {{"I", id},
                               {"C", FContexto.CNPJ},
                               {"A", FContexto.Ambiente},
                               {"T", FContexto.Terminal},
                               {"U", QStringLiteral("%1").arg(NFe::UFtoCUF(FContexto.UF), 2, 10, QChar(u'0'))}}))
        throw EInvalidOpException(QStringLiteral("Pedido EConf fora do contexto atual do PDV"));
}

// What the listing's passes read of a request and its operations' rows: the
// IDs the loaders then verify, and how many there are (more than one is an
// ambiguity).
struct TPainelEConfFireDAC::TLinha {
    QString ID, Estado;
    // An ID below is that of the last row read, so it means something only while its count is 1.
    // MontarResumo takes the IDs through UnicoDaLinha, which tests that.
    int Tentativas = 0, Resultados = 0, Consultas = 0;
    QString IDTentativa, IDConsulta;
    int Cancelamentos = 0, TentativasCancelamento = 0, ResultadosCancelamento = 0, ConsultasCancelamento = 0;
    QString IDCancelamento, EstadoCancelamento, IDTentativaCancelamento, IDConsultaCancelamento,
        EstadoConsultaCancelamento;
};

namespace {

// The context's requests (alias p of TB_PDV_ECONF_PEDIDO).
const char CondicaoContexto[] = "p.CNPJ = :C and p.AMBIENTE = :A and p.TERMINAL = :T and p.CHAVE starting with :U";

QString TextoOuVazio(const BancoDados::TRegistro& l, const char* coluna) {
    return l.Nulo(coluna) ? QString() : l.Texto(coluna);
}

// The single row's ID, empty when none.
QString UnicoDaLinha(int quantos, const QString& id) {
    if (quantos > 1) throw EDatabaseError(QString::fromLatin1(Ambiguo));
    return quantos == 1 ? id : QString();
}

// Runs `sql` with the scope's parameters, each row to `linha`.
void Percorrer(TTransacao& tx, const QString& sql, const TEscopoPedidosEConf& escopo,
               const std::function<void(const BancoDados::TRegistro&)>& linha) {
    BancoDados::TComando c = tx.Preparar(sql);
    const QStringList nomes = c.NomesParametros();
    for (const auto& [nome, valor] : escopo.Parametros)
        if (nomes.contains(nome)) c.Definir(nome, valor);
    BancoDados::TResultado r = c.Abrir();
    while (r.Proximo())
        linha(r.Registro());
}

} // namespace

namespace {

// The requests a part of the listing checks: each part's evidence is read
// in its own passes and dropped once its rows are checked.
constexpr qsizetype Parte = 500;

} // namespace

QList<TResumoPainelEConf> TPainelEConfFireDAC::Listar() {
    QList<TResumoPainelEConf> linhas;
    // Runs the streaming form to its end: the first callback sets the pending rows, the second
    // replaces each by its index and returns true, so nothing stops the listing early.
    Listar([&](const QList<TResumoPainelEConf>& pendentes) { linhas = pendentes; },
           [&](int i, const TResumoPainelEConf& r) {
               linhas[i] = r;
               return true;
           });
    return linhas;
}

// Hands out the whole pending list once, then one checked row at a time with its index in that
// list. Checking goes in ID order, so rows arrive out of the display order. All of it runs in one
// transaction, and a false from `conferida` ends it.
void TPainelEConfFireDAC::Listar(const std::function<void(const QList<TResumoPainelEConf>&)>& listadas,
                                 const std::function<bool(int, const TResumoPainelEConf&)>& conferida) {
    const TEscopoPedidosEConf contexto{
        QString::fromLatin1(CondicaoContexto),
        {{QStringLiteral("C"), FContexto.CNPJ},
         {QStringLiteral("A"), FContexto.Ambiente},
         {QStringLiteral("T"), FContexto.Terminal},
         {QStringLiteral("U"), QStringLiteral("%1").arg(NFe::UFtoCUF(FContexto.UF), 2, 10, QChar(u'0'))}}};
    ExecutarTransacaoEConf(FConexao.get(), false, [&](TTransacao& tx) {
        // Every row is checked by the same loaders: each statement is prepared once for the listing.
        tx.ManterComandosPreparados();
        const TLeituraUnicaPedidosEConf leitura(tx);
        // The requests in the listing's order, each pending until checked.
        QList<TLinha> lidas;
        QList<TResumoPainelEConf> pendentes;
        // From request ID to position. `lidas` and `pendentes` grow together, so one index serves
        // both, and it is the index the caller receives.
        QHash<QString, qsizetype> indice;
        Percorrer(tx,
                  QStringLiteral("select p.ID, p.CHAVE, p.DATA_EVENTO, p.ESTADO, c.ESTADO as CE from "
                                 "TB_PDV_ECONF_PEDIDO p left join TB_PDV_ECONF_CANCELAMENTO c on c.ID_PEDIDO = p.ID "
                                 "where ") +
                      contexto.Condicao + QStringLiteral(" order by p.DATA_EVENTO desc, p.ID"),
                  contexto, [&](const BancoDados::TRegistro& l) {
                      // A cancellation closed as never registered stands beside the
                      // current one: the request is listed once, with the current one's state.
                      if (const auto j = indice.constFind(l.Texto("ID")); j != indice.cend()) {
                          // The join's rows for one request come in no set order, so the closed
                          // state gives way whichever comes first: closed then open takes the open
                          // one, open then closed keeps it.
                          if (pendentes[*j].EstadoCancelamento == u"NAO_REGISTRADO")
                              pendentes[*j].EstadoCancelamento = TextoOuVazio(l, "CE");
                          return;
                      }
                      TLinha x;
                      x.ID = l.Texto("ID");
                      x.Estado = l.Texto("ESTADO");
                      indice.insert(x.ID, lidas.size());
                      lidas.append(x);
                      TResumoPainelEConf r;
                      r.ID = x.ID;
                      r.Chave = l.Texto("CHAVE");
                      r.DataEvento = SerialDeDataHora(l.DataHora("DATA_EVENTO"));
                      r.Estado = x.Estado;
                      r.EstadoCancelamento = TextoOuVazio(l, "CE");
                      r.Pendente = true;
                      r.Diagnostico = QStringLiteral("Registro em conferencia");
                      pendentes.append(r);
                  });
        // Called before any evidence is read, so the caller can show the rows while the slow part
        // runs.
        listadas(pendentes);
        // The parts are ranges of the requests' IDs in the database's own
        // order (the primary key's), so that each request falls in one.
        QStringList ids;
        // Sorted by the database, not by Qt, because LerParte selects with >= and <= in the
        // database: another collation here could leave an ID outside its own part's range.
        Percorrer(tx,
                  QStringLiteral("select p.ID from TB_PDV_ECONF_PEDIDO p where ") + contexto.Condicao +
                      QStringLiteral(" order by p.ID"),
                  contexto, [&](const BancoDados::TRegistro& l) { ids << l.Texto("ID"); });
        for (qsizetype inicio = 0; inicio < ids.size(); inicio += Parte) {
            // The last index is inclusive. With 1200 IDs the parts are 0-499, 500-999 and
            // 1000-1199.
            const qsizetype fim = std::min(inicio + Parte, ids.size()) - 1;
            // Each pass leads through its own index on the column naming the request.
            const TEscopoPedidosEConf parte{QStringLiteral("%1 >= :DE and %1 <= :ATE"),
                                            {{QStringLiteral("DE"), ids[inicio]}, {QStringLiteral("ATE"), ids[fim]}}};
            // Must come before the loop below: MontarResumo reads the counts and IDs this adds to
            // `lidas`. A failure here is outside the try and ends the whole listing.
            LerParte(tx, parte, lidas, indice);
            for (qsizetype k = inicio; k <= fim; ++k) {
                const auto i = indice.constFind(ids[k]);
                if (i == indice.cend()) continue; // a request listed after the listing's first pass
                TResumoPainelEConf r;
                // A request that fails its checks becomes a row with just its ID and the message,
                // Integro staying false, and the other requests go on.
                try {
                    r = MontarResumo(tx, lidas[*i]);
                } catch (const std::exception& e) {
                    r = {};
                    r.ID = lidas[*i].ID;
                    r.Diagnostico = MensagemExcecao(e);
                }
                if (!conferida(int(*i), r)) return;
            }
            TLeituraUnicaPedidosEConf::Esquecer(tx);
        }
    });
}

// Adds to the counters in `lidas`, so it must run once for each request; a second pass over the
// same range would double them and make single operations look ambiguous.
void TPainelEConfFireDAC::LerParte(TTransacao& tx, const TEscopoPedidosEConf& parte, QList<TLinha>& lidas,
                                   const QHash<QString, qsizetype>& indice) {
    // arg replaces every %1, so a single column name fills both ends of the range: t.ID_PEDIDO >=
    // :DE and t.ID_PEDIDO <= :ATE.
    const auto onde = [&](const char* coluna) {
        return QStringLiteral(" where ") + parte.Condicao.arg(QString::fromLatin1(coluna));
    };
    // Each operation's rows of the part's requests in one pass (the rows of
    // requests in the part's range but not listed are left out): how many
    // each request has and, for a single one, its ID and state (more than one
    // is an ambiguity).
    const auto somar = [&](const QString& sql, const std::function<void(TLinha&, const BancoDados::TRegistro&)>& s) {
        Percorrer(tx, sql, parte, [&](const BancoDados::TRegistro& l) {
            const auto i = indice.constFind(l.Texto("P"));
            if (i != indice.cend()) s(lidas[*i], l);
        });
    };
    somar(QStringLiteral("select t.ID_PEDIDO as P, t.ID from TB_PDV_ECONF_TENTATIVA t") + onde("t.ID_PEDIDO"),
          [](TLinha& x, const BancoDados::TRegistro& l) {
              ++x.Tentativas;
              x.IDTentativa = l.Texto("ID");
          });
    // The outer joins keep the first table first, led by the range's index.
    somar(QStringLiteral("select t.ID_PEDIDO as P from TB_PDV_ECONF_TENTATIVA t left join TB_PDV_ECONF_RESULTADO r on "
                         "r.ID_TENTATIVA = t.ID") +
              onde("t.ID_PEDIDO") + QStringLiteral(" and r.ID_TENTATIVA is not null"),
          [](TLinha& x, const BancoDados::TRegistro&) { ++x.Resultados; });
    // Classified queries are finished and left out; the one still open is what the panel must
    // resume or end.
    somar(QStringLiteral("select q.ID_PEDIDO as P, q.ID from TB_PDV_ECONF_CONSULTA q") + onde("q.ID_PEDIDO") +
              QStringLiteral(" and q.ESTADO <> 'CLASSIFICADA'"),
          [](TLinha& x, const BancoDados::TRegistro& l) {
              ++x.Consultas;
              x.IDConsulta = l.Texto("ID");
          });
    // No state filter: a cancellation closed as never registered counts too. With one closed and
    // one open the count is 2, which MontarResumo takes as a sign to read the current one, not as
    // an error.
    somar(QStringLiteral("select c.ID_PEDIDO as P, c.ID, c.ESTADO from TB_PDV_ECONF_CANCELAMENTO c") +
              onde("c.ID_PEDIDO"),
          [](TLinha& x, const BancoDados::TRegistro& l) {
              ++x.Cancelamentos;
              x.IDCancelamento = l.Texto("ID");
              x.EstadoCancelamento = l.Texto("ESTADO");
          });
    // The null test drops the row a left join makes for a cancellation without attempts; it would
    // otherwise count as one. These counts span all cancellations of the request, which is why
    // MontarResumo reads the current one again when there are several.
    somar(QStringLiteral("select c.ID_PEDIDO as P, ct.ID from TB_PDV_ECONF_CANCELAMENTO c left join "
                         "TB_PDV_ECONF_CAN_TENTATIVA ct on ct.ID_CANCELAMENTO = c.ID") +
              onde("c.ID_PEDIDO") + QStringLiteral(" and ct.ID is not null"),
          [](TLinha& x, const BancoDados::TRegistro& l) {
              ++x.TentativasCancelamento;
              x.IDTentativaCancelamento = l.Texto("ID");
          });
    somar(QStringLiteral("select c.ID_PEDIDO as P from TB_PDV_ECONF_CANCELAMENTO c left join "
                         "TB_PDV_ECONF_CAN_TENTATIVA ct on ct.ID_CANCELAMENTO = c.ID left join "
                         "TB_PDV_ECONF_CAN_RESULTADO cr on cr.ID_TENTATIVA = ct.ID") +
              onde("c.ID_PEDIDO") + QStringLiteral(" and cr.ID_TENTATIVA is not null"),
          [](TLinha& x, const BancoDados::TRegistro&) { ++x.ResultadosCancelamento; });
    // The state is kept here, unlike for the registration's query, because MontarResumo shows it
    // without loading the query.
    somar(QStringLiteral("select c.ID_PEDIDO as P, cq.ID, cq.ESTADO from TB_PDV_ECONF_CANCELAMENTO c left join "
                         "TB_PDV_ECONF_CAN_CONSULTA cq on cq.ID_CANCELAMENTO = c.ID") +
              onde("c.ID_PEDIDO") + QStringLiteral(" and cq.ID is not null and cq.ESTADO <> 'CLASSIFICADA'"),
          [](TLinha& x, const BancoDados::TRegistro& l) {
              ++x.ConsultasCancelamento;
              x.IDConsultaCancelamento = l.Texto("ID");
              x.EstadoConsultaCancelamento = l.Texto("ESTADO");
          });
    // The evidence the rows' loaders check, read at once as well.
    TRegistroEConfFireDAC::LerEmConjuntoNaTransacao(tx, parte);
    TRegistroConsultaEConfFireDAC::LerEmConjuntoNaTransacao(tx, parte);
    TJournalCancelamentoEConf::LerEmConjuntoNaTransacao(tx, parte);
}

namespace {

// The listing on a thread and a connection of its own.
class TListagemEmThread final : public IListagemPainelEConf {
public:
    // The thread starts in the body, once every member is built, and captures the parameters by
    // value because the constructor's arguments are gone while it still runs.
    TListagemEmThread(BancoDados::TParametrosConexao parametros, TContextoOperacaoEConf contexto) {
        parametros.Interrompivel = true;
        FThread = std::thread([this, parametros, contexto] { Ler(parametros, contexto); });
    }
    ~TListagemEmThread() override {
        // The flag goes up before the pointer is looked at. If the connection is not yet
        // published, Ler finds the flag after publishing it; if it is, Interromper is called.
        // Either way the stop gets through, and the join then keeps the members alive until the
        // thread has ended.
        FParar = true;
        {
            std::lock_guard l(FMutex);
            if (FConexao) FConexao->Interromper();
        }
        FThread.join();
    }

    bool Listada() override {
        std::lock_guard l(FMutex);
        Falhou();
        return FListada;
    }
    QList<TResumoPainelEConf> Pendentes() override {
        std::lock_guard l(FMutex);
        return FPendentes;
    }
    QList<std::pair<int, TResumoPainelEConf>> Conferidas(int desde) override {
        // `desde` is the count already taken: with 3 rows held, 2 gives the third and 3 gives
        // none. A failure is not raised here, so rows checked before it can still be collected.
        std::lock_guard l(FMutex);
        return FConferidas.mid(desde);
    }
    bool Conferida() override {
        std::lock_guard l(FMutex);
        Falhou();
        return FFim;
    }

private:
    // The listing's failure, once.
    void Falhou() {
        // Needs FMutex held. The exchange empties FErro before throwing, so the next call no
        // longer throws and reports the listing as ended once Ler has set the flags.
        if (FErro) std::rethrow_exception(std::exchange(FErro, nullptr));
    }

    void Ler(const BancoDados::TParametrosConexao& parametros, const TContextoOperacaoEConf& contexto) {
        try {
            auto conexao = std::make_shared<BancoDados::TConexao>(parametros);
            conexao->Abrir();
            {
                std::lock_guard l(FMutex);
                FConexao = conexao.get();
            }
            // Withdraws the pointer under the mutex on each way out, exceptions included. Declared
            // after `conexao`, it is destroyed first, so the listing's destructor cannot reach a
            // connection that is already gone.
            struct TSoltar {
                TListagemEmThread& L;
                ~TSoltar() {
                    std::lock_guard l(L.FMutex);
                    L.FConexao = nullptr;
                }
            } soltar{*this};
            // Catches a stop requested while the connection was opening, when the destructor had
            // no pointer to interrupt.
            if (FParar) return;
            TPainelEConfFireDAC(conexao, contexto)
                .Listar(
                    [this](const QList<TResumoPainelEConf>& pendentes) {
                        std::lock_guard l(FMutex);
                        FPendentes = pendentes;
                        FListada = true;
                    },
                    [this](int i, const TResumoPainelEConf& r) {
                        std::lock_guard l(FMutex);
                        FConferidas.append({i, r});
                        return !FParar;
                    });
        } catch (...) {
            // An exception must not leave the thread function, which would end the program. It is
            // stored for the panel's next call, except after a stop, when the listing is being
            // destroyed and no call will follow.
            std::lock_guard l(FMutex);
            if (!FParar) FErro = std::current_exception();
        }
        std::lock_guard l(FMutex);
        // Set on failure too: otherwise the panel would go on polling after Falhou has thrown its
        // one time.
        FListada = FFim = true;
    }

    std::mutex FMutex;
    QList<TResumoPainelEConf> FPendentes;
    QList<std::pair<int, TResumoPainelEConf>> FConferidas;
    bool FListada = false, FFim = false;
    std::exception_ptr FErro;
    // Atomic because it is set, and read after the connection opens, without the mutex.
    std::atomic_bool FParar{false};
    BancoDados::TConexao* FConexao = nullptr;
    std::thread FThread;
};

} // namespace

std::shared_ptr<IListagemPainelEConf> TPainelEConfFireDAC::AbrirListagem() const {
    // Takes just the parameters and the context, so the listing neither shares the panel's
    // connection nor needs this object to outlive it.
    return std::make_shared<TListagemEmThread>(FConexao->Parametros(), FContexto);
}

// The row was listed by the operation context in this same snapshot.
void TPainelEConfFireDAC::LerCancelamentoCorrente(TTransacao& tx, TLinha& x) {
    // Replaces the counts summed over several cancellations with those of a single one: an open
    // one if there is one, else the closed one of highest SEQUENCIA. max picks the ID and the
    // state separately, so they surely belong together only when the count is 1; UnicoDaLinha
    // rejects a higher count before they are used.
    const auto c = tx.ConsultarRegistro(
        QStringLiteral(
            "select first 1 c.ID, c.ESTADO, "
            "(select count(*) from TB_PDV_ECONF_CAN_TENTATIVA ct where ct.ID_CANCELAMENTO = c.ID) as N_CT, "
            "(select max(ct.ID) from TB_PDV_ECONF_CAN_TENTATIVA ct where ct.ID_CANCELAMENTO = c.ID) as CT, "
            "(select count(*) from TB_PDV_ECONF_CAN_RESULTADO cr join TB_PDV_ECONF_CAN_TENTATIVA ct on ct.ID = "
            "cr.ID_TENTATIVA where ct.ID_CANCELAMENTO = c.ID) as N_CR, "
            "(select count(*) from TB_PDV_ECONF_CAN_CONSULTA cq where cq.ID_CANCELAMENTO = c.ID and cq.ESTADO <> "
            "'CLASSIFICADA') as N_CQ, "
            "(select max(cq.ID) from TB_PDV_ECONF_CAN_CONSULTA cq where cq.ID_CANCELAMENTO = c.ID and cq.ESTADO <> "
            "'CLASSIFICADA') as CQ, "
            "(select max(cq.ESTADO) from TB_PDV_ECONF_CAN_CONSULTA cq where cq.ID_CANCELAMENTO = c.ID and "
            "cq.ESTADO <> 'CLASSIFICADA') as CQE "
            "from TB_PDV_ECONF_CANCELAMENTO c where c.ID_PEDIDO = :I "
            "order by iif(c.ESTADO = 'NAO_REGISTRADO', 1, 0), c.SEQUENCIA desc"),
        {{"I", x.ID}});
    if (!c) return;
    x.IDCancelamento = c->Texto("ID");
    x.EstadoCancelamento = c->Texto("ESTADO");
    x.TentativasCancelamento = c->Inteiro("N_CT");
    x.IDTentativaCancelamento = TextoOuVazio(*c, "CT");
    x.ResultadosCancelamento = c->Inteiro("N_CR");
    x.ConsultasCancelamento = c->Inteiro("N_CQ");
    x.IDConsultaCancelamento = TextoOuVazio(*c, "CQ");
    x.EstadoConsultaCancelamento = TextoOuVazio(*c, "CQE");
}

// Builds a checked row from the loaders, not from the listed columns alone: the request, its
// attempt, the open query and the current cancellation are read in the same transaction, and a
// mismatch throws. `linha` is left as it is; changes go to the copy x.
TResumoPainelEConf TPainelEConfFireDAC::MontarResumo(TTransacao& tx, const TLinha& linha) {
    // A cancellation closed as never registered stands beside the new one.
    const bool cancelamentoEncerrado = linha.Cancelamentos > 1;
    TLinha x = linha;
    if (cancelamentoEncerrado) {
        LerCancelamentoCorrente(tx, x);
        // Just the current one matters from here; left at 2, UnicoDaLinha would take it for an
        // ambiguity.
        x.Cancelamentos = 1;
    }
    TResumoPainelEConf r;
    r.ID = x.ID;
    TRegistroEConfFireDAC registro(FConexao, Original());
    TJournalCancelamentoEConf journal(FConexao, Original(), Validador());
    TRegistroConsultaEConfFireDAC consultas(FConexao, Original());
    const TPedidoEConf p = registro.CarregarNaTransacao(tx, x.ID);
    FContexto.Conferir(p);
    r.IDDocumento = p.IDDocumento;
    r.Chave = p.Chave;
    r.DataEvento = p.DataEvento;
    r.Estado = x.Estado;
    r.IDTentativa = UnicoDaLinha(x.Tentativas, x.IDTentativa);
    if (!r.IDTentativa.isEmpty()) {
        const TSituacaoEConf s = registro.CarregarSituacaoNaTransacao(tx, r.IDTentativa);
        r.Estado = s.Estado;
        if (Registrado(s.Retorno.Tipo)) r.Protocolo = s.Retorno.Protocolo;
        // An answer was captured but has no result row, so it still has to be classified.
        // TOperacoesEnvioPainelEConf::Enviar does that without sending again.
        r.RespostaEnvioPendente = s.Tentativa.Estado == u"CAPTURADA" && x.Resultados == 0;
        // Spent means still transmitting, started without an answer, already resent, and with no
        // recovery on record. The same four tests serve the cancellation below.
        r.EnvioEsgotado = s.Estado == QLatin1String(EstadoEConfTransmitindo) && s.Tentativa.Estado == u"INICIADA" &&
                          s.Tentativa.ReenviadaEm > 0 && s.Recuperacao.ID.isEmpty();
    } else if (r.Estado != QLatin1String(EstadoEConfReservado) && r.Estado != QLatin1String(EstadoEConfPreparado)) {
        // Without an attempt, only the two states before sending make sense; another one means the
        // attempt's row is missing.
        throw EDatabaseError(QStringLiteral("EConf possui estado de envio sem tentativa preservada"));
    }
    r.IDConsulta = UnicoDaLinha(x.Consultas, x.IDConsulta);
    if (!r.IDConsulta.isEmpty()) r.EstadoConsulta = consultas.CarregarNaTransacao(tx, r.IDConsulta).Estado;
    r.IDCancelamento = UnicoDaLinha(x.Cancelamentos, x.IDCancelamento);
    if (!r.IDCancelamento.isEmpty()) {
        const TXMLPreparadoCancelamentoEConf c = journal.Reserva().CarregarXMLNaTransacao(tx, r.IDCancelamento);
        FContexto.Conferir(c.Pedido);
        if (c.Pedido.IDPedidoEConf != x.ID)
            throw EDatabaseError(QStringLiteral("Cancelamento diverge do pedido selecionado"));
        r.EstadoCancelamento = x.EstadoCancelamento;
        r.IDTentativaCancelamento = UnicoDaLinha(x.TentativasCancelamento, x.IDTentativaCancelamento);
        if (!r.IDTentativaCancelamento.isEmpty()) {
            const TSituacaoCancelamentoEConf s = journal.CarregarSituacaoNaTransacao(tx, r.IDTentativaCancelamento);
            r.EstadoCancelamento = s.Estado;
            if (Registrado(s.Retorno.Tipo)) r.ProtocoloCancelamento = s.Retorno.Protocolo;
            r.RespostaCancelamentoPendente = s.Tentativa.Estado == u"CAPTURADA" && x.ResultadosCancelamento == 0;
            r.CancelamentoEsgotado = s.Estado == QLatin1String(EstadoEConfTransmitindo) &&
                                     s.Tentativa.Estado == u"INICIADA" && s.Tentativa.ReenviadaEm > 0 &&
                                     s.Recuperacao.ID.isEmpty();
        } else if (r.EstadoCancelamento != QLatin1String(EstadoEConfReservado) &&
                   r.EstadoCancelamento != QLatin1String(EstadoEConfPreparado)) {
            throw EDatabaseError(QStringLiteral("Cancelamento possui estado de envio sem tentativa preservada"));
        }
        r.IDConsultaCancelamento = UnicoDaLinha(x.ConsultasCancelamento, x.IDConsultaCancelamento);
        if (!r.IDConsultaCancelamento.isEmpty()) r.EstadoConsultaCancelamento = x.EstadoConsultaCancelamento;
    }
    // Reached only when nothing above threw, so true means that each loaded part passed its
    // checks.
    r.Integro = true;
    r.Diagnostico = QStringLiteral("EConf: ") + r.Estado;
    if (!r.EstadoConsulta.isEmpty()) r.Diagnostico += QStringLiteral("; consulta: ") + r.EstadoConsulta;
    if (!r.IDCancelamento.isEmpty()) r.Diagnostico += QStringLiteral("; cancelamento: ") + r.EstadoCancelamento;
    if (cancelamentoEncerrado) r.Diagnostico += QStringLiteral("; cancelamento anterior: NAO_REGISTRADO");
    if (r.EnvioEsgotado || r.CancelamentoEsgotado)
        r.Diagnostico += QStringLiteral("; os dois envios ficaram sem resposta");
    if (!r.EstadoConsultaCancelamento.isEmpty())
        r.Diagnostico += QStringLiteral("; consulta do cancelamento: ") + r.EstadoConsultaCancelamento;
    return r;
}

TPedidoEConf TPainelEConfFireDAC::CarregarPedido(const QString& id) {
    TPedidoEConf p;
    ExecutarTransacaoEConf(FConexao.get(), false, [&](TTransacao& tx) {
        // The scope query runs first so that a request of another terminal is refused before it is
        // loaded; Conferir then tests the loaded request against the context, in the same
        // snapshot.
        ConferirEscopoPedido(tx, id);
        p = TRegistroEConfFireDAC(FConexao, Original()).CarregarNaTransacao(tx, id);
        FContexto.Conferir(p);
    });
    return p;
}

TPedidoCancelamentoEConf TPainelEConfFireDAC::CarregarCancelamento(const QString& id) {
    TPedidoCancelamentoEConf c;
    ExecutarTransacaoEConf(FConexao.get(), false, [&](TTransacao& tx) {
        // Scope is defined on requests, so the cancellation is traced to its request first. An
        // unknown ID gives an empty request ID, which is left to the scope check.
        const QString pedido =
            Unico(tx, QStringLiteral("select ID_PEDIDO from TB_PDV_ECONF_CANCELAMENTO where ID = :I"), id,
                  QString::fromLatin1(Ambiguo));
        ConferirEscopoPedido(tx, pedido);
        c = TRegistroCancelamentoEConfFireDAC(FConexao, Original(), Validador()).CarregarXMLNaTransacao(tx, id).Pedido;
        FContexto.Conferir(c);
    });
    return c;
}

// The connection and context are copied for this class and then moved into FPainel. Members are
// built in declaration order, so the class must keep FConexao and FContexto declared before
// FPainel, or the copies would come from emptied arguments. FPainel's constructor is what rejects
// a null connection.
TOperacoesEnvioPainelEConf::TOperacoesEnvioPainelEConf(std::shared_ptr<BancoDados::TConexao> conexao,
                                                       TFabricaEnvioCancelamentoEConf cancelamento,
                                                       TFabricaServicoEConf original, QString versao,
                                                       TKacNFe* componente, TContextoOperacaoEConf contexto)
    : FConexao(conexao), FComponente(componente), FContexto(contexto), FVersao(std::move(versao)),
      FPainel(std::move(conexao), std::move(contexto)), FOriginal(std::move(original)),
      FCancelamento(std::move(cancelamento)) {
    if (!FComponente) throw EArgumentNilException(QStringLiteral("Componente NFC-e"));
    if (FVersao.trimmed().isEmpty() || FVersao.size() > 20)
        throw EArgumentException(QStringLiteral("Versao do aplicativo obrigatoria, ate 20 caracteres"));
}

QString TOperacoesEnvioPainelEConf::Enviar(const QString& pedido, bool cancelamento) {
    // Loaded before the component is cleared, so a refused request leaves the component's
    // documents alone. `limpos` then lives until the send has returned its text.
    const TPedidoEConf p = FPainel.CarregarPedido(pedido);
    const TDocumentosLimpos limpos(FComponente);
    return cancelamento ? EnviarCancelamento(p) : EnviarRegistro(p);
}

// Chooses by what the journal holds: a captured answer without a result is classified, a started
// attempt without an answer goes on under its own ID, a request without an attempt gets a new one,
// and the rest is refused.
QString TOperacoesEnvioPainelEConf::EnviarRegistro(const TPedidoEConf& p) {
    if (Dado(FConexao.get(), QStringLiteral("select ESTADO from TB_PDV_ECONF_PEDIDO where ID = :I"), p.ID) ==
        QLatin1String(EstadoEConfNaoRegistrado))
        throw EInvalidOpException(
            QStringLiteral("Pedido EConf encerrado como nao registrado. Crie um novo pedido para esta NFC-e."));
    TRegistroEConfFireDAC registro(FConexao, Original());
    auto gateway = std::make_shared<TGatewayEConfKac>(FComponente, FOriginal);
    auto leitor = std::make_shared<TLeitorRetornoEConfKac>(FComponente);
    const QString tentativa =
        Dado(FConexao.get(), QStringLiteral("select ID from TB_PDV_ECONF_TENTATIVA where ID_PEDIDO = :I"), p.ID);
    if (!tentativa.isEmpty()) {
        const TTentativaEConf t = registro.CarregarTentativa(tentativa);
        // The answer is already stored, so this branch just classifies it and returns; nothing is
        // transmitted.
        if (t.Estado == u"CAPTURADA" &&
            Dado(FConexao.get(),
                 QStringLiteral("select ID_TENTATIVA from TB_PDV_ECONF_RESULTADO where ID_TENTATIVA = :I"), t.ID)
                .isEmpty())
            return TextoResultadoEnvioEConf(registro.ClassificarRetorno(t.ID, leitor.get()).Retorno);
        // Only INICIADA passes to the send below. A captured attempt that has its result is
        // refused here, so a classified send is not repeated.
        if (t.Estado != u"INICIADA")
            throw EInvalidOpException(
                QStringLiteral("EConf ja possui envio iniciado. Consulte o evento; nao sera reenviado."));
    }
    // Signed and stored only when there is no XML yet, so that a further send uses the one already
    // prepared.
    if (registro.CarregarXML(p.ID).XML.isEmpty())
        (void)registro.GravarXML(p.ID, MontarXMLAssinadoEConf(FComponente, p), gateway.get());
    // An attempt that never answered goes out again only where the store proves the event absent.
    TEnviarEConf envio(std::make_shared<TRegistroEnvioEConfFireDAC>(FConexao, Original()), gateway, gateway, leitor);
    // Keeping the started attempt's ID makes this a further send of that attempt; a new ID is made
    // only when the request has none.
    return TextoResultadoEnvioEConf(
        envio.Executar(p.ID, tentativa.isEmpty() ? NovoIdentificador() : tentativa).Retorno);
}

// Needs a confirmed registration, reuses an open cancellation or reserves a new one, then follows
// the same course as EnviarRegistro on the cancellation's own tables.
QString TOperacoesEnvioPainelEConf::EnviarCancelamento(const TPedidoEConf& p) {
    const QString tentativa =
        Dado(FConexao.get(), QStringLiteral("select ID from TB_PDV_ECONF_TENTATIVA where ID_PEDIDO = :I"), p.ID);
    if (tentativa.isEmpty())
        throw EInvalidOpException(QStringLiteral("EConf ainda nao possui registro confirmado para cancelar"));
    const TSituacaoEConf original = TRegistroEConfFireDAC(FConexao, Original()).CarregarSituacao(tentativa);
    // The new cancellation below quotes the original's protocol, so that protocol must come from a
    // confirmed registration.
    if (!Registrado(original.Retorno.Tipo))
        throw EInvalidOpException(QStringLiteral("Consulte o EConf e confirme seu protocolo antes de cancelar"));
    TJournalCancelamentoEConf journal(FConexao, Original(), Validador());
    auto gateway = std::make_shared<TGatewayCancelamentoEConfKac>(FComponente, FCancelamento);
    // Closed cancellations are left out, so a request whose last one was never registered gets a
    // fresh one. Two open ones would make Dado throw.
    const QString existente = Dado(FConexao.get(),
                                   QStringLiteral("select ID from TB_PDV_ECONF_CANCELAMENTO where ID_PEDIDO = :I and "
                                                  "ESTADO <> 'NAO_REGISTRADO'"),
                                   p.ID);
    TPedidoCancelamentoEConf c;
    if (!existente.isEmpty()) {
        c = FPainel.CarregarCancelamento(existente);
    } else {
        // Sequencia and DataEvento are not set here. c is then replaced by what Solicitar returns,
        // and the steps below must use that copy, its ID included. The operator is the current
        // one, not the one of the registration.
        c.ID = NovoIdentificador();
        c.IDPedidoEConf = p.ID;
        c.CNPJ = p.CNPJ;
        c.UF = p.UF;
        c.Chave = p.Chave;
        c.Ambiente = p.Ambiente;
        c.Terminal = p.Terminal;
        c.Operador = FContexto.Operador;
        c.VersaoAplicativo = FVersao;
        c.SequenciaOriginal = p.Sequencia;
        c.ProtocoloEConf = original.Retorno.Protocolo;
        c = journal.Reserva().Solicitar(c);
    }
    const QString tentativaCancelamento = Dado(
        FConexao.get(), QStringLiteral("select ID from TB_PDV_ECONF_CAN_TENTATIVA where ID_CANCELAMENTO = :I"), c.ID);
    if (!tentativaCancelamento.isEmpty()) {
        const TTentativaCancelamentoEConf t = journal.CarregarTentativa(tentativaCancelamento);
        if (t.Estado == u"CAPTURADA" &&
            Dado(FConexao.get(),
                 QStringLiteral("select ID_TENTATIVA from TB_PDV_ECONF_CAN_RESULTADO where ID_TENTATIVA = :I"), t.ID)
                .isEmpty())
            return TextoResultadoEnvioEConf(journal.Classificar(t.ID, gateway.get()).Retorno);
        if (t.Estado != u"INICIADA")
            throw EInvalidOpException(
                QStringLiteral("Cancelamento ja possui envio iniciado. Consulte o evento; nao sera reenviado."));
    }
    if (journal.Reserva().CarregarXML(c.ID).XML.isEmpty())
        (void)journal.Reserva().GravarXML(c.ID, MontarXMLAssinadoCancelamentoEConf(FComponente, c), gateway.get());
    TEnviarCancelamentoEConf envio(std::make_shared<TEnvioCancelamentoEConfFireDAC>(FConexao, Original(), Validador()),
                                   gateway, gateway, gateway);
    return TextoResultadoEnvioEConf(
        envio.Executar(c.ID, tentativaCancelamento.isEmpty() ? NovoIdentificador() : tentativaCancelamento).Retorno);
}

TOperacoesConsultaPainelEConf::TOperacoesConsultaPainelEConf(std::shared_ptr<BancoDados::TConexao> conexao,
                                                             TKacNFe* componente, TContextoOperacaoEConf contexto,
                                                             TFabricaConsultaEConf original,
                                                             TFabricaConsultaCancelamentoEConf cancelamento)
    : FConexao(conexao), FComponente(componente), FPainel(std::move(conexao), std::move(contexto)),
      FOriginal(std::move(original)), FCancelamento(std::move(cancelamento)) {
    if (!FComponente) throw EArgumentNilException(QStringLiteral("Componente NFC-e"));
}

// Finds the attempt and the open query, if any, in one snapshot, so the two agree. It throws when
// there is nothing to query; Consulta and Estado stay empty when no query is open. The panel load
// before it, in a transaction of its own, is there for its checks only.
TOperacoesConsultaPainelEConf::TIdentificacao TOperacoesConsultaPainelEConf::Identificar(const QString& pedido,
                                                                                         bool cancelamento) {
    (void)FPainel.CarregarPedido(pedido);
    TIdentificacao r;
    ExecutarTransacaoEConf(FConexao.get(), false, [&](TTransacao& tx) {
        const QString ambiguo = QStringLiteral("Operacao EConf ambigua; exige analise");
        if (cancelamento) {
            // The open cancellation, else the last one closed as never registered.
            const QString c = Unico(tx,
                                    QStringLiteral("select first 1 ID from TB_PDV_ECONF_CANCELAMENTO where ID_PEDIDO = "
                                                   ":I order by iif(ESTADO = 'NAO_REGISTRADO', 1, 0), SEQUENCIA desc"),
                                    pedido, ambiguo);
            if (c.isEmpty())
                throw EInvalidOpException(QStringLiteral("O EConf selecionado nao possui pedido de cancelamento"));
            // Read for the chosen cancellation, not for the request, so an attempt of an earlier
            // closed one is not mistaken for this one's.
            r.Tentativa = Unico(
                tx, QStringLiteral("select ID from TB_PDV_ECONF_CAN_TENTATIVA where ID_CANCELAMENTO = :I"), c, ambiguo);
            if (r.Tentativa.isEmpty())
                throw EInvalidOpException(
                    QStringLiteral("Evento ainda nao possui tentativa de envio; consulta nao iniciada"));
            r.Consulta = Unico(tx,
                               QStringLiteral("select ID from TB_PDV_ECONF_CAN_CONSULTA where ID_CANCELAMENTO = :I "
                                              "and ESTADO <> 'CLASSIFICADA'"),
                               c, ambiguo);
            if (!r.Consulta.isEmpty())
                r.Estado =
                    tx.ConsultarValor(QStringLiteral("select ESTADO from TB_PDV_ECONF_CAN_CONSULTA where ID = :I"),
                                      {{"I", r.Consulta}})
                        .ComoTexto();
            return;
        }
        r.Tentativa =
            Unico(tx, QStringLiteral("select ID from TB_PDV_ECONF_TENTATIVA where ID_PEDIDO = :I"), pedido, ambiguo);
        if (r.Tentativa.isEmpty())
            throw EInvalidOpException(
                QStringLiteral("Evento ainda nao possui tentativa de envio; consulta nao iniciada"));
        r.Consulta = Unico(
            tx,
            QStringLiteral("select ID from TB_PDV_ECONF_CONSULTA where ID_PEDIDO = :I and ESTADO <> 'CLASSIFICADA'"),
            pedido, ambiguo);
        if (!r.Consulta.isEmpty())
            r.Estado = tx.ConsultarValor(QStringLiteral("select ESTADO from TB_PDV_ECONF_CONSULTA where ID = :I"),
                                         {{"I", r.Consulta}})
                           .ComoTexto();
    });
    return r;
}

TRecuperarEConf TOperacoesConsultaPainelEConf::RecuperacaoRegistro() {
    auto gateway = std::make_shared<TGatewayConsultaEConfKac>(FComponente, FOriginal);
    return TRecuperarEConf(std::make_shared<TFluxoRecuperacaoEConfFireDAC>(FConexao, Original()), gateway, gateway,
                           gateway);
}

TRecuperarCancelamentoEConf TOperacoesConsultaPainelEConf::RecuperacaoCancelamento() {
    auto gateway = std::make_shared<TGatewayConsultaCancelamentoEConfKac>(FComponente, FCancelamento);
    return TRecuperarCancelamentoEConf(
        std::make_shared<TFluxoRecuperacaoCancelamentoEConf>(FConexao, Original(), Validador()), gateway, gateway,
        gateway);
}

QString TOperacoesConsultaPainelEConf::Consultar(const QString& pedido, bool cancelamento) {
    const TIdentificacao id = Identificar(pedido, cancelamento);
    // A started query without a captured answer is not repeated: it must first be ended through
    // FinalizarInterrompida. Another open state is resumed with its ID, and with no open query a
    // new one is created.
    if (id.Estado == u"INICIADA")
        throw EInvalidOpException(QStringLiteral(
            "Consulta iniciada sem resposta capturada. Verifique o processamento antes de confirmar uma interrupcao."));
    TRetornoEConf retorno;
    QString protocolo;
    if (cancelamento) {
        TRecuperarCancelamentoEConf recuperar = RecuperacaoCancelamento();
        const TResultadoRecuperacaoCancelamentoEConf r = id.Consulta.isEmpty()
                                                             ? recuperar.Executar(id.Tentativa, NovoIdentificador())
                                                             : recuperar.Retomar(id.Consulta);
        // The outcome comes from the query and the protocol from the recovery, so the text shows
        // the protocol recorded there.
        retorno = r.Consulta.Retorno;
        protocolo = r.Recuperacao.Protocolo;
    } else {
        TRecuperarEConf recuperar = RecuperacaoRegistro();
        const TResultadoRecuperacaoEConf r = id.Consulta.isEmpty()
                                                 ? recuperar.Executar(id.Tentativa, NovoIdentificador())
                                                 : recuperar.Retomar(id.Consulta);
        retorno = r.Consulta.Retorno;
        protocolo = r.Recuperacao.Protocolo;
    }
    // Anything but a confirmed registration gets the neutral sentence, a rejection or an uncertain
    // answer included; the return's own message, when there is one, follows below it.
    QString t =
        retorno.Tipo == TTipoRetornoEConf::reRegistradoVinculado ? QStringLiteral("Registro confirmado e vinculado.")
        : retorno.Tipo == TTipoRetornoEConf::reRegistradoSemVinculo
            ? QStringLiteral("Registro confirmado, ainda sem vinculo.")
            : QStringLiteral("A consulta nao comprovou um novo resultado. Confira a situacao preservada no painel.");
    if (!protocolo.isEmpty()) t += QStringLiteral("\nProtocolo: ") + protocolo;
    if (!retorno.Mensagem.isEmpty()) t += u'\n' + retorno.Mensagem;
    return t;
}

QString TOperacoesConsultaPainelEConf::FinalizarInterrompida(const QString& pedido, bool cancelamento,
                                                             const QString& motivo) {
    const TIdentificacao id = Identificar(pedido, cancelamento);
    // The mirror of the test in Consultar: just the state refused there may be ended here. It also
    // ensures id.Consulta is filled, since Estado is read only for an existing query.
    if (id.Estado != u"INICIADA")
        throw EInvalidOpException(QStringLiteral("Nenhuma consulta iniciada sem resposta neste registro"));
    if (cancelamento)
        (void)RecuperacaoCancelamento().FinalizarInterrompida(id.Consulta, motivo);
    else
        (void)RecuperacaoRegistro().FinalizarInterrompida(id.Consulta, motivo);
    return QStringLiteral("Consulta encerrada como interrompida. Uma nova consulta pode ser iniciada.");
}

QString TOperacoesConsultaPainelEConf::EncerrarNaoRegistrado(const QString& pedido, bool cancelamento) {
    // Identificar confirms the scope and throws when no attempt exists, so the stores below get a
    // real attempt ID to close.
    const TIdentificacao id = Identificar(pedido, cancelamento);
    if (cancelamento) {
        TJournalCancelamentoEConf(FConexao, Original(), Validador()).EncerrarNaoRegistrado(id.Tentativa);
        return QStringLiteral("Cancelamento encerrado como nao registrado. Um novo cancelamento do EConf pode ser "
                              "transmitido.");
    }
    TRegistroEConfFireDAC(FConexao, Original()).EncerrarNaoRegistrado(id.Tentativa);
    // EnviarRegistro refuses a request closed this way, which is why the operator is sent to
    // create another.
    return QStringLiteral("Pedido EConf encerrado como nao registrado. Crie um novo pedido para esta NFC-e.");
}

} // namespace Kestro::PDV::Fiscal
